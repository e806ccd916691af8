// The HTTPS client against the local test server (plain HTTP): what goes out, what comes back,
// the body cap and the whole-exchange limit.
#include "link/https.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/vendor_server.h"

using namespace std::chrono_literals;

namespace {

template <class Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::uint16_t closedPort() {
    vendorServer gone;
    return gone.port();  // nothing listens there once it is gone
}

TEST(Https, GetSendsNoBodyAndReturnsStatusAndBody) {
    vendorServer server;
    ASSERT_TRUE(server.listening()) << server.error();
    server.setReply({.status = 503, .body = "later"});
    const httpsResponse r = sendHttps({.url = server.origin() + "/api/x?v=2.1&y=1", .limit = 5s});
    ASSERT_TRUE(r.answered) << r.error;
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body, "later");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/x");
    EXPECT_EQ(requests[0].query, "v=2.1&y=1");
    EXPECT_EQ(requests[0].body, "");
    EXPECT_FALSE(requests[0].hasHeader("Content-Type"));
    EXPECT_EQ(requests[0].header("User-Agent"), linkUserAgent);
}

TEST(Https, PostSendsHeadersAndBodyBytesAsGiven) {
    vendorServer server;
    ASSERT_TRUE(server.listening()) << server.error();
    // Long enough that a client might otherwise ask for "100 Continue" first.
    const std::string body = "{\"a\":\"" + std::string(5000, 'x') + "\xc3\xa7\"}";
    const httpsResponse r = sendHttps({.method = "POST",
                                       .url = server.origin() + "/api/tarsk",
                                       .headers = {{"Content-Type", "application/json"}},
                                       .body = body,
                                       .limit = 5s});
    ASSERT_TRUE(r.answered) << r.error;
    EXPECT_EQ(r.status, 200);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_FALSE(requests[0].hasHeader("Expect"));
    EXPECT_EQ(requests[0].body, body);
}

TEST(Https, RepliesCanBeScriptedByMethodAndPath) {
    vendorServer server;
    ASSERT_TRUE(server.listening()) << server.error();
    server.setReply({.status = 404, .body = "none"});
    server.setReplyFor("GET", "/api/tarsk", {.status = 200, .body = "version"});
    server.setReplyFor("POST", "/api/tarsk", {.status = 426, .body = "report"});
    const httpsResponse get = sendHttps({.url = server.origin() + "/api/tarsk?v=2.1", .limit = 5s});
    const httpsResponse post = sendHttps({.method = "POST", .url = server.origin() + "/api/tarsk", .body = "{}", .limit = 5s});
    const httpsResponse other = sendHttps({.url = server.origin() + "/x", .limit = 5s});
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, "version");
    EXPECT_EQ(post.status, 426);
    EXPECT_EQ(post.body, "report");
    EXPECT_EQ(other.status, 404);
}

TEST(Https, KeepsAtMostTheCapOfTheBody) {
    vendorServer server;
    ASSERT_TRUE(server.listening()) << server.error();
    std::string big;
    for (int i = 0; i < 20000; ++i) big += static_cast<char>('a' + i % 26);
    server.setReply({.status = 200, .body = big});
    for (std::size_t cap : {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{4096}, std::size_t{50000}}) {
        const httpsResponse r = sendHttps({.url = server.origin() + "/", .limit = 5s, .bodyCap = cap});
        ASSERT_TRUE(r.answered) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, big.substr(0, cap)) << "cap " << cap;
    }
}

TEST(Https, ABodyCutShortStillCountsAsAnAnswer) {
    vendorServer server;
    ASSERT_TRUE(server.listening()) << server.error();
    server.setReply({.status = 502, .body = "0123456789", .mode = vendorReply::how::closeMidBody, .cutAt = 4});
    const httpsResponse r = sendHttps({.url = server.origin() + "/", .limit = 5s});
    ASSERT_TRUE(r.answered) << r.error;
    EXPECT_EQ(r.status, 502);
    EXPECT_EQ(r.body, "0123");
}

TEST(Https, HeadersAreReportedBeforeTheBodyIsRead) {
    vendorServer server;
    ASSERT_TRUE(server.listening()) << server.error();
    server.setReply({.status = 200, .body = "first-rest", .mode = vendorReply::how::holdBody, .cutAt = 6});
    int calls = 0;
    bool heldWhenCalled = false;
    const httpsResponse r = sendHttps({.url = server.origin() + "/",
                                       .limit = 5s,
                                       .onHeaders = [&] {
                                           ++calls;
                                           heldWhenCalled = waitUntil([&] { return server.heldCount() == 1; });
                                           server.releaseHeld();
                                       }});
    ASSERT_TRUE(r.answered) << r.error;
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(heldWhenCalled);
    EXPECT_EQ(r.body, "first-rest");
}

TEST(Https, NoCallbackWithoutAnAnswer) {
    int calls = 0;
    const httpsResponse r = sendHttps({.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/",
                                       .limit = 5s,
                                       .onHeaders = [&] { ++calls; }});
    EXPECT_FALSE(r.answered);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(calls, 0);
}

TEST(Https, ASilentServerIsLeftAtTheLimit) {
    vendorServer server;
    ASSERT_TRUE(server.listening()) << server.error();
    server.setReply({.mode = vendorReply::how::silent});
    const auto start = std::chrono::steady_clock::now();
    const httpsResponse r = sendHttps({.url = server.origin() + "/", .limit = 300ms});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.answered);
    EXPECT_FALSE(r.error.empty());
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 4s);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(Https, TheLimitCoversTheBodyToo) {
    vendorServer server;
    ASSERT_TRUE(server.listening()) << server.error();
    server.setReply({.status = 500, .body = "partial and then nothing", .mode = vendorReply::how::holdBody, .cutAt = 7});
    const auto start = std::chrono::steady_clock::now();
    const httpsResponse r = sendHttps({.url = server.origin() + "/", .limit = 400ms});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(r.answered) << r.error;
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "partial");
    EXPECT_GE(took, 400ms);
    EXPECT_LT(took, 4s);
}

}  // namespace
