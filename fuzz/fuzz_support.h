// Small, deliberately plain references that the fuzz targets compare the program's code with:
// a UTF-8 decoder written from the definition, and a checker that aborts with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Aborts the run (libFuzzer then saves the input) with a short explanation.
[[noreturn]] inline void fuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
inline void fuzzCheck(bool ok, const char* what) {
    if (!ok) fuzzFail(what);
}

// One decoded character and how many bytes it took (1 for a byte that is not valid UTF-8).
struct refChar {
    char32_t cp;
    std::size_t len;
    bool valid;
};

// Shortest form only, no surrogates, nothing above U+10FFFF; every other byte is one U+FFFD.
inline refChar refDecodeAt(std::string_view s, std::size_t pos) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = b(pos);
    if (b0 < 0x80) return {b0, 1, true};
    std::size_t len;
    if ((b0 & 0xE0) == 0xC0)
        len = 2;
    else if ((b0 & 0xF0) == 0xE0)
        len = 3;
    else if ((b0 & 0xF8) == 0xF0)
        len = 4;
    else
        return {0xFFFD, 1, false};
    if (pos + len > s.size()) return {0xFFFD, 1, false};
    char32_t cp = b0 & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        if ((b(pos + i) & 0xC0) != 0x80) return {0xFFFD, 1, false};
        cp = (cp << 6) | (b(pos + i) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1, false};
    return {cp, len, true};
}

inline std::vector<char32_t> refDecode(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t pos = 0; pos < s.size();) {
        const refChar c = refDecodeAt(s, pos);
        out.push_back(c.cp);
        pos += c.len;
    }
    return out;
}

inline bool refValidUtf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const refChar c = refDecodeAt(s, pos);
        if (!c.valid) return false;
        pos += c.len;
    }
    return true;
}

inline void refAppend(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text with every invalid byte replaced by U+FFFD.
inline std::string refSanitize(std::string_view s) {
    std::string out;
    for (const char32_t c : refDecode(s)) refAppend(out, c);
    return out;
}

// Splits the fuzzer's bytes into pieces at every byte equal to sep.
inline std::vector<std::string_view> splitBytes(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}
