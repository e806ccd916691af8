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
    std::size_t requestBody;
    bool answered;
    int status;
    const char* body;
    const char* error;  // expected error, empty when answered
    int headerCalls;
};

constexpr const char* noAnswer = "the HTTPS helper ended without an answer";
constexpr const char* tooLate = "the HTTPS helper did not finish in time";

TEST(HttpsHelper, FaultsAreErrorsAndAnswersAreKept) {
    const fakeHelper cases[] = {
        {"answers", "cat >/dev/null; printf 'H3:204,R1:1,3:204,4:done,0:,'", 0, true, 204, "done", "", 1},
        {"answers, the mark in pieces", "cat >/dev/null; printf H3; sleep 0.05; printf ':204,R1:1,3:204,4:done,0:,'", 0,
         true, 204, "done", "", 1},
        {"quits", "exit 0", 0, false, 0, "", noAnswer, 0},
        {"garbles", "printf 'R1:1,3:200,9:short,'", 0, false, 0, "", noAnswer, 0},
        {"claims an answer without headers", "cat >/dev/null; printf 'R1:1,3:200,4:done,0:,'", 0, false, 0, "", noAnswer, 0},
        {"a broken mark", "cat >/dev/null; printf 'H9999:1,R1:0,1:0,0:,0:,'", 0, false, 0, "", noAnswer, 0},
        {"dies after the headers", "printf 'H3:200,'; kill -9 $$", 0, true, 200, "", "", 1},
        {"floods", "exec yes", 0, false, 0, "", noAnswer, 0},
        {"stays silent", "exec sleep 30", 0, false, 0, "", tooLate, 0},
        {"never reads a large request", "exec sleep 30", 4 << 20, false, 0, "", tooLate, 0},
        {"answers, then lingers", "cat >/dev/null; printf 'H3:204,R1:1,3:204,4:done,0:,'; exec 0<&- 1>&- sleep 30", 0,
         true, 204, "done", "", 1},
    };
    tempDir dir;
    for (const fakeHelper& c : cases) {
        const std::string path = dir.str() + "/helper-" + std::to_string(&c - cases);
        writeFile(path, std::string("#!/bin/sh\n") + c.script + "\n");
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        int headerCalls = 0;
        const auto start = std::chrono::steady_clock::now();
        const httpsResponse r = sendHttpsThrough(path, 200ms,
                                                 {.url = "https://shop.test/",
                                                  .body = std::string(c.requestBody, 'x'),
                                                  .limit = 100ms,
                                                  .onHeaders = [&] { ++headerCalls; }});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.answered, c.answered) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.body, c.body) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(headerCalls, c.headerCalls) << c.name;
        EXPECT_LT(took, 3s) << c.name;
        if (c.error == tooLate) {
            EXPECT_GE(took, 300ms) << c.name;
        }
    }
}

TEST(HttpsHelper, AMissingHelperIsNamedInTheError) {
    const httpsResponse r = sendHttpsThrough("/nonexistent/velmora-tarsk-https", 200ms, {.url = "https://shop.test/"});
    EXPECT_FALSE(r.answered);
    EXPECT_EQ(r.error, "/nonexistent/velmora-tarsk-https: No such file or directory");
}

}  // namespace
