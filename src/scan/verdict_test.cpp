#include "scan/verdict.h"

#include <gtest/gtest.h>

#include "scan/scan_test_support.h"

namespace {

using list = std::vector<std::string>;
using notesList = std::optional<list>;

struct verdictCase {
    const char* what;
    list findings;
    notesList notes;
    const char* verdict;
};

TEST(Verdict, Table) {
    const std::vector<verdictCase> cases = {
        {"nothing at all", {}, std::nullopt, "clean"},
        {"an empty notes list counts as none", {}, list{}, "clean"},
        {"one soft finding", {"~autohotkey"}, std::nullopt, "suspicious"},
        {"soft findings only", {"~ahk", "~autohotkey", "~Minecraft açık ama java işlemi GİZLİ (process gizleme)"},
         std::nullopt, "suspicious"},
        {"soft and plain", {"~autohotkey", "autoclicker"}, std::nullopt, "cheat"},
        {"one plain finding", {"wurst"}, std::nullopt, "cheat"},
        {"one history finding", {hist("vape")}, std::nullopt, "cheat"},
        {"an unknown module note, no findings", {}, list{"? dll: C:\\Users\\x\\AppData\\Local\\Temp\\a.dll"},
         "suspicious"},
        {"an injected module note, no findings", {}, list{"enjekte dll: vape.dll"}, "cheat"},
        {"the injected note among others", {}, list{"? dll: x.dll", "enjekte dll: injector.dll"}, "cheat"},
        {"soft finding and an unknown note", {"~ahk"}, list{"? dll: x.dll"}, "suspicious"},
        {"plain finding and an unknown note", {"kami"}, list{"? dll: x.dll"}, "cheat"},
        {"the note test is a prefix test", {}, list{"? dll: enjekte dll: x"}, "suspicious"},
        {"the note prefix needs its colon", {}, list{"enjekte dll x.dll"}, "suspicious"},
    };
    for (const verdictCase& c : cases) EXPECT_EQ(verdictOf(c.findings, c.notes), c.verdict) << c.what;
}

}  // namespace
