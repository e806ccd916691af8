// A helper that is missing, silent, quits, floods or dies halfway never hangs the program or passes
// for an answer; a helper that answers by the rules is taken at its word.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "link/https_wire.h"
#include "support/test_env.h"

using namespace std::chrono_literals;

namespace {

struct fakeHelper {
    const char* name;
    const char* script;  // body of a shell script
    bool answered;
    int status;
    const char* error;  // expected error, empty when answered
    int headerCalls;
};

TEST(HttpsHelper, FaultsAreErrorsAndAnswersAreKept) {
    const fakeHelper cases[] = {
        {"answers", "cat >/dev/null; printf 'HR1:1,3:204,4:done,0:,'", true, 204, "", 1},
        {"quits", "exit 0", false, 0, "the HTTPS helper ended without an answer", 0},
        {"garbles", "printf 'R1:1,3:200,9:short,'", false, 0, "the HTTPS helper ended without an answer", 0},
        {"dies after the headers", "printf H; kill -9 $$", false, 0, "the HTTPS helper ended without an answer", 1},
        {"floods", "exec yes", false, 0, "the HTTPS helper ended without an answer", 0},
        {"stays silent", "exec sleep 30", false, 0, "the HTTPS helper did not finish in time", 0},
    };
    tempDir dir;
    for (const fakeHelper& c : cases) {
        const std::string path = dir.str() + "/helper-" + std::to_string(&c - cases);
        writeFile(path, std::string("#!/bin/sh\n") + c.script + "\n");
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        int headerCalls = 0;
        const auto start = std::chrono::steady_clock::now();
        const httpsResponse r = sendHttpsThrough(path, 200ms,
                                                 {.url = "https://shop.test/", .limit = 100ms, .onHeaders = [&] { ++headerCalls; }});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.answered, c.answered) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(headerCalls, c.headerCalls) << c.name;
        EXPECT_LT(took, 3s) << c.name;
        if (std::string(c.error).find("in time") != std::string::npos) {
            EXPECT_GE(took, 300ms);
        }
        if (c.answered) {
            EXPECT_EQ(r.body, "done");
        }
    }
}

TEST(HttpsHelper, AMissingHelperIsNamedInTheError) {
    const httpsResponse r = sendHttpsThrough("/nonexistent/velmora-tarsk-https", 200ms, {.url = "https://shop.test/"});
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(r.error, "/nonexistent/velmora-tarsk-https: No such file or directory");
}

}  // namespace
