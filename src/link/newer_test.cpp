#include "link/newer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"

namespace {

struct minCase {
    const char* min;
    bool outdated;
};

// The server's minimum version against this program's "2.1".
TEST(Newer, MinimumVersionTable) {
    const minCase cases[] = {
        {"2.1", false},  {"2.1.0", false}, {"2", false},     {"1.9", false},  {"2.1-beta", false},
        {"2.2", true},   {"2.1.1", true},  {"2.10", true},   {"3", true},     {"3-beta", true},
        {" 3", true},    {"v3.0", false},  {"2.08", false},  {"2..5", false}, {"2.010", true},
    };
    ASSERT_EQ(appVersion, "2.1");
    for (const minCase& c : cases) EXPECT_EQ(newer(c.min, appVersion), c.outdated) << "Min \"" << c.min << "\"";
}

TEST(Newer, EqualAndOrder) {
    EXPECT_FALSE(newer("", ""));
    EXPECT_FALSE(newer("", "0"));
    EXPECT_FALSE(newer("1.2", "1.2"));
    EXPECT_TRUE(newer("1.2", "1.1.9"));
    EXPECT_FALSE(newer("1.1.9", "1.2"));
    EXPECT_TRUE(newer("0.0.1", ""));
    EXPECT_FALSE(newer("-1", "0"));
    EXPECT_TRUE(newer("0", "-1"));
}

struct partCase {
    const char* text;
    std::int64_t value;
};

TEST(Newer, PartScanner) {
    const partCase cases[] = {
        {"", 0},
        {"12", 12},
        {"  \t7", 7},
        {"\xc2\xa0" "5", 5},  // no-break space is white space
        {"+4", 4},
        {"-4", -4},
        {"-", 0},
        {"3-beta", 3},
        {"beta", 0},
        {"0x1F", 31},
        {"0XfF", 255},
        {"0x", 0},
        {"0xg", 0},
        {"0b101", 5},
        {"0B2", 0},
        {"0o17", 15},
        {"0O8", 0},
        {"010", 8},
        {"08", 0},
        {"0", 0},
        {"1_000", 1000},
        {"1__000", 0},
        {"_1", 0},
        {"1_", 0},
        {"1_a", 0},
        {"0x_1f", 31},
        {"0_10", 8},
        {"9223372036854775807", 9223372036854775807},
        {"9223372036854775808", 0},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", 0},
        {"99999999999999999999rc1", 0},
    };
    for (const partCase& c : cases) EXPECT_EQ(scanVersionPart(c.text), c.value) << "part \"" << c.text << "\"";
}

}  // namespace
