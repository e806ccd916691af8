// The helper exchange carries requests and responses byte for byte and refuses damaged input.
#include <gtest/gtest.h>

#include <string>

#include "link/https_wire.h"

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

TEST(HttpsWire, ARequestRoundTrips) {
    const httpsRequest sent{.method = "POST",
                            .url = "https://shop.test:8443/api/tarsk",
                            .headers = {{"Content-Type", "application/json"}, {"X-Empty", ""}, {"A:b", "c,d"}},
                            .body = "{\"name\":\"\xc5\x9f\"}\0tail,9:"s,
                            .limit = 20000ms,
                            .bodyCap = 4096,
                            .extraCaFile = "/tmp/ca dir/ca.pem"};
    httpsRequest got;
    ASSERT_TRUE(decodeRequest(encodeRequest(sent), got));
    EXPECT_EQ(got.method, sent.method);
    EXPECT_EQ(got.url, sent.url);
    EXPECT_EQ(got.headers, sent.headers);
    EXPECT_EQ(got.body, sent.body);
    EXPECT_EQ(got.limit, sent.limit);
    EXPECT_EQ(got.bodyCap, sent.bodyCap);
    EXPECT_EQ(got.extraCaFile, sent.extraCaFile);
}

TEST(HttpsWire, AResponseRoundTrips) {
    for (const httpsResponse& sent : {httpsResponse{.answered = true, .status = 426, .body = "x\0y"s},
                                      httpsResponse{.answered = true, .status = 200, .body = ""},
                                      httpsResponse{.error = "Could not resolve host: shop.test"}}) {
        httpsResponse got;
        const std::string bytes = encodeResponse(sent);
        ASSERT_EQ(bytes.front(), helperResponseMark);
        ASSERT_TRUE(decodeResponse(bytes, got)) << bytes;
        EXPECT_EQ(got.answered, sent.answered);
        EXPECT_EQ(got.status, sent.status);
        EXPECT_EQ(got.body, sent.body);
        EXPECT_EQ(got.error, sent.error);
    }
}

TEST(HttpsWire, DamagedInputIsRefused) {
    const std::string request = encodeRequest({.url = "https://a.test/", .body = "abc"});
    const std::string response = encodeResponse({.answered = true, .status = 200, .body = "ok"});
    httpsRequest r;
    httpsResponse a;
    for (std::size_t cut = 0; cut < request.size(); ++cut) EXPECT_FALSE(decodeRequest(request.substr(0, cut), r)) << cut;
    for (std::size_t cut = 0; cut < response.size(); ++cut) EXPECT_FALSE(decodeResponse(response.substr(0, cut), a)) << cut;
    EXPECT_FALSE(decodeRequest(request + "x", r));
    EXPECT_FALSE(decodeResponse(response + "0:,", a));
    for (const char* bad : {"R1:1,3:200,2:ok;0:,", "R1:2,3:200,2:ok,0:,", "R1:1,4:1000,2:ok,0:,", "R1:1,3:2x0,2:ok,0:,",
                            "R1:1,3:200,99999999999999999999:ok,0:,", "R-1:1,3:200,2:ok,0:,", "1:1,3:200,2:ok,0:,"}) {
        EXPECT_FALSE(decodeResponse(bad, a)) << bad;
    }
}

TEST(HttpsWire, TheHeadersMarkIsReadWholeOrNotAtAll) {
    const struct {
        std::string bytes;
        std::size_t used;
        int status;
    } cases[] = {
        {encodeHeadersMark(200), 7, 200},
        {encodeHeadersMark(204) + "R1:1,", 7, 204},
        {encodeHeadersMark(5), 5, 5},
        {"", 0, -1},
        {"H", 0, -1},
        {"H3:20", 0, -1},
        {"H3:2x0,", badMark, -1},
        {"H4:1000,", badMark, -1},
        {"R1:0,", badMark, -1},
    };
    for (const auto& c : cases) {
        int status = -1;
        EXPECT_EQ(readHeadersMark(c.bytes, status), c.used) << c.bytes;
        EXPECT_EQ(status, c.status) << c.bytes;
    }
}

}  // namespace
