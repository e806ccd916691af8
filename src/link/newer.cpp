#include "link/newer.h"

#include <limits>
#include <vector>

#include "core/unicode.h"

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

std::vector<std::string_view> splitDots(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t dot = s.find('.');
        parts.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos) return parts;
        s.remove_prefix(dot + 1);
    }
}

}  // namespace

std::int64_t scanVersionPart(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t next = pos;
        if (!isSpaceRune(decodeUtf8(s, next))) break;
        pos = next;
    }
    bool negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) negative = s[pos++] == '-';

    int base = 10;
    // Whether the last thing taken was a digit or a base prefix: an underscore may only follow one.
    bool afterDigit = false;
    bool anyDigit = false;
    if (pos < s.size() && s[pos] == '0') {
        ++pos;
        const char p = pos < s.size() ? s[pos] : '\0';
        if (p == 'x' || p == 'X') {
            base = 16, ++pos;
        } else if (p == 'b' || p == 'B') {
            base = 2, ++pos;
        } else if (p == 'o' || p == 'O') {
            base = 8, ++pos;
        } else {
            base = 8, anyDigit = true;  // the leading 0 is itself a digit
        }
        afterDigit = true;
    }

    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::numeric_limits<std::int64_t>::max();
    std::uint64_t value = 0;
    bool overflow = false;
    bool lastUnderscore = false;
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '_') {
            if (!afterDigit) return 0;  // an underscore that follows no digit
            afterDigit = false, lastUnderscore = true;
            continue;
        }
        const int d = digitValue(c);
        if (d >= base) break;
        afterDigit = true, lastUnderscore = false, anyDigit = true;
        if (value > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
            overflow = true;
        else
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    if (!anyDigit || lastUnderscore || overflow) return 0;
    if (negative) return value == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

bool newer(std::string_view a, std::string_view b) {
    const std::vector<std::string_view> pa = splitDots(a);
    const std::vector<std::string_view> pb = splitDots(b);
    for (std::size_t i = 0; i < pa.size() || i < pb.size(); ++i) {
        const std::int64_t x = i < pa.size() ? scanVersionPart(pa[i]) : 0;
        const std::int64_t y = i < pb.size() ? scanVersionPart(pb[i]) : 0;
        if (x != y) return x > y;
    }
    return false;
}
