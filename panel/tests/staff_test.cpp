#include <gtest/gtest.h>

#include "routes.h"
#include "staff.h"
#include "test_client.h"

namespace {

class Staff : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initCrypto()); }
};

TEST_F(Staff, PasswordHashIsNotThePasswordAndVerifies) {
    const auto hash = hashPassword("doğru-şifre-123");
    ASSERT_TRUE(hash);
    EXPECT_TRUE(hash->starts_with("$argon2id$"));
    EXPECT_EQ(hash->find("doğru"), std::string::npos);
    EXPECT_TRUE(passwordMatches(*hash, "doğru-şifre-123"));
    EXPECT_FALSE(passwordMatches(*hash, "doğru-şifre-124"));
    EXPECT_FALSE(passwordMatches(*hash, ""));
    EXPECT_FALSE(passwordMatches("", "doğru-şifre-123"));
    EXPECT_NE(hashPassword("doğru-şifre-123"), hash);  // salted
}

TEST_F(Staff, LoginChecksNameAndPassword) {
    tempDir dir;
    std::string error;
    auto store = reportStore::open((dir.path / "r.db").string(), error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->setStaff("ayse", *hashPassword("parola-1234"), error)) << error;
    EXPECT_TRUE(checkLogin(*store, "ayse", "parola-1234"));
    EXPECT_FALSE(checkLogin(*store, "ayse", "parola-12345"));
    EXPECT_FALSE(checkLogin(*store, "Ayse", "parola-1234"));
    EXPECT_FALSE(checkLogin(*store, "kimse", "parola-1234"));
}

TEST_F(Staff, SessionsLiveUntilTheyExpireOrClose) {
    std::int64_t now = 1000;
    sessionTable sessions([&now] { return now; }, 500);
    const std::string a = sessions.open("ayse");
    const std::string b = sessions.open("mehmet");
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_EQ(sessions.who(a), "ayse");
    EXPECT_EQ(sessions.who(b), "mehmet");
    EXPECT_FALSE(sessions.who(""));
    EXPECT_FALSE(sessions.who(a.substr(0, 63)));
    sessions.close(b);
    EXPECT_FALSE(sessions.who(b));
    now = 1499;
    EXPECT_EQ(sessions.who(a), "ayse");
    now = 1500;
    EXPECT_FALSE(sessions.who(a));
}

TEST(LoginThrottle, StopsRepeatedFailuresForOneNameAndAddress) {
    std::int64_t now = 0;
    loginThrottle throttle([&now] { return now; }, 3, 1000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(throttle.allowed("10.0.0.1", "ayse"));
        throttle.failed("10.0.0.1", "ayse");
    }
    EXPECT_FALSE(throttle.allowed("10.0.0.1", "ayse"));
    EXPECT_TRUE(throttle.allowed("10.0.0.2", "ayse"));
    EXPECT_TRUE(throttle.allowed("10.0.0.1", "mehmet"));
    now = 999;
    EXPECT_FALSE(throttle.allowed("10.0.0.1", "ayse"));
    now = 1000;
    EXPECT_TRUE(throttle.allowed("10.0.0.1", "ayse"));
    throttle.failed("10.0.0.1", "ayse");
    throttle.failed("10.0.0.1", "ayse");
    throttle.succeeded("10.0.0.1", "ayse");
    throttle.failed("10.0.0.1", "ayse");
    throttle.failed("10.0.0.1", "ayse");
    EXPECT_TRUE(throttle.allowed("10.0.0.1", "ayse"));  // a success starts the count again
}

TEST(PanelRequestParts, CookieValue) {
    struct row {
        const char* header;
        const char* value;
    };
    const row rows[] = {
        {"velmora_panel=abc", "abc"},
        {"x=1; velmora_panel=abc; y=2", "abc"},
        {"velmora_panelx=abc", ""},
        {"xvelmora_panel=abc", ""},
        {"velmora_panel=", ""},
        {"", ""},
    };
    for (const row& r : rows) EXPECT_EQ(cookieValue(r.header, "velmora_panel"), r.value) << r.header;
}

TEST(PanelRequestParts, QueryParam) {
    struct row {
        const char* target;
        const char* value;
    };
    const row rows[] = {
        {"/staff/reports?q=123456", "123456"},
        {"/staff/reports?a=1&q=ahmet%20can&b=2", "ahmet can"},
        {"/staff/reports?q=a+b", "a b"},
        {"/staff/reports?q=%C3%A7%27", "ç'"},
        {"/staff/reports?q=%zz", "%zz"},
        {"/staff/reports?qq=1", ""},
        {"/staff/reports", ""},
        {"/staff/reports?q", ""},
    };
    for (const row& r : rows) EXPECT_EQ(queryParam(r.target, "q"), r.value) << r.target;
}

}  // namespace
