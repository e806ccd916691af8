#include "sys/command_line.h"

#include <gtest/gtest.h>

TEST(quoteWindowsArg, followsTheRuntimeConvention) {
    struct testCase {
        std::string arg, quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\"b", "a\\\"b"},
        {"back\\\"quote", "back\\\\\\\"quote"},       // back\"quote: the backslash is doubled, the quote escaped
        {"C:\\dir\\", "C:\\dir\\"},                   // not enclosed: trailing backslashes stay single
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},       // enclosed: trailing backslash doubled
        {"C:\\my dir\\\\", "\"C:\\my dir\\\\\\\\\""},
        {"\\\\server\\share", "\\\\server\\share"},   // backslashes not before a quote pass unchanged
        {"Name='msedge.exe' or Name='chrome.exe'", "\"Name='msedge.exe' or Name='chrome.exe'\""},
        {"ığüş", "ığüş"},
    };
    for (const testCase& c : cases) EXPECT_EQ(quoteWindowsArg(c.arg), c.quoted) << c.arg;
}

TEST(windowsCommandLine, startsWithTheToolNameAndSeparatesBySpaces) {
    EXPECT_EQ(windowsCommandLine("taskkill", {"/PID", "812", "/T", "/F"}), "taskkill /PID 812 /T /F");
    EXPECT_EQ(windowsCommandLine("cmd", {"/c", "start", "", "http://127.0.0.1:5000/"}),
              "cmd /c start \"\" http://127.0.0.1:5000/");
    EXPECT_EQ(windowsCommandLine("C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", {}),
              "\"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe\"");
}
