// The dotted-version comparison: each part's integer compared with a scanner written from the
// definition (white space, sign, 0x/0b/0o/0 prefixes, single underscores between digits, 0 when
// nothing is read, the underscores are misplaced or the value leaves the signed 64-bit range).
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>

#include "fuzz_support.h"
#include "link/newer.h"

namespace {

bool whiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

int digit(char c, int base) {
    int d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    return d < base ? d : -1;
}

std::int64_t referencePart(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const refChar c = refDecodeAt(s, i);
        if (!c.valid || !whiteSpace(c.cp)) break;
        i += c.len;
    }
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    int base = 10;
    std::string run;  // the digits and underscores taken, a base prefix counting as a digit "p"
    if (s.substr(i, 2) == "0x" || s.substr(i, 2) == "0X") base = 16, i += 2, run = "p";
    else if (s.substr(i, 2) == "0b" || s.substr(i, 2) == "0B") base = 2, i += 2, run = "p";
    else if (s.substr(i, 2) == "0o" || s.substr(i, 2) == "0O") base = 8, i += 2, run = "p";
    else if (s.substr(i, 1) == "0") base = 8, i += 1, run = "0";
    while (i < s.size() && (s[i] == '_' || digit(s[i], base) >= 0)) run += s[i++];
    if (run.find("__") != std::string::npos || run.ends_with('_') || run.starts_with('_')) return 0;
    __int128 value = 0;
    bool any = false;
    for (const char c : run) {
        if (c == '_' || c == 'p') continue;
        any = true;
        value = value * base + digit(c, base);
        if (value > (static_cast<__int128>(1) << 63)) return 0;
    }
    if (!any) return 0;
    if (minus) value = -value;
    if (value > INT64_MAX || value < INT64_MIN) return 0;
    return static_cast<std::int64_t>(value);
}

bool referenceNewer(std::string_view a, std::string_view b) {
    const auto pa = splitBytes(a, '.'), pb = splitBytes(b, '.');
    for (std::size_t i = 0; i < pa.size() || i < pb.size(); ++i) {
        const std::int64_t x = i < pa.size() ? referencePart(pa[i]) : 0;
        const std::int64_t y = i < pb.size() ? referencePart(pb[i]) : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string a = in.ConsumeRandomLengthString(64);
    const std::string b = in.ConsumeBool() ? std::string("2.1") : in.ConsumeRemainingBytesAsString();
    for (const std::string_view part : splitBytes(a, '.'))
        fuzzCheck(scanVersionPart(part) == referencePart(part), "a version part reads as another number");
    const bool ab = newer(a, b), ba = newer(b, a);
    fuzzCheck(ab == referenceNewer(a, b), "newer differs from the reference");
    fuzzCheck(!(ab && ba), "each version is newer than the other");
    fuzzCheck(!newer(a, a), "a version is newer than itself");
    return 0;
}
