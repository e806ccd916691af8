#include "scan/release_form.h"

#include <algorithm>
#include <string>

#include "core/unicode.h"

namespace {

bool asciiDigit(char c) { return c >= '0' && c <= '9'; }
bool asciiLetter(char c) { return c >= 'a' && c <= 'z'; }

// Whether the character at pos of the lower-cased text is a letter or a digit: ASCII ones, and every
// character beyond ASCII that is not punctuation, a symbol or a space (U+2000 to U+2BFF, the CJK
// symbols, the full-width forms' punctuation, U+FEFF and the emoji planes separate, as in the word
// rule).
bool wordCharAt(std::string_view text, std::size_t pos, std::size_t& next) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
        next = pos + 1;
        return asciiDigit(static_cast<char>(b)) || asciiLetter(static_cast<char>(b));
    }
    const bool valid = validUtf8At(text, pos);
    next = pos;
    const char32_t c = decodeUtf8(text, next);
    if (!valid) return false;
    const bool separator = c == replacementChar || (c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
                           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE10 && c <= 0xFE6F) || c == 0xFEFF ||
                           (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
                           (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) || (c >= 0x1F000 && c <= 0x1FAFF);
    return !separator;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// The length of a version at the start of s ("v4", "5", "0.5.8", "1.2b", "b73"), or 0: an optional
// "v" or "b" (a beta),
// digits, more digits after single dots, and one letter that ends the word.
std::size_t versionAt(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == 'v' || s[i] == 'b')) ++i;
    if (i >= s.size() || !asciiDigit(s[i])) return 0;
    while (i < s.size() && asciiDigit(s[i])) ++i;
    while (i + 1 < s.size() && s[i] == '.' && asciiDigit(s[i + 1])) {
        ++i;
        while (i < s.size() && asciiDigit(s[i])) ++i;
    }
    if (i < s.size() && asciiLetter(s[i]) && (i + 1 == s.size() || (!asciiLetter(s[i + 1]) && !asciiDigit(s[i + 1])))) ++i;
    return i;
}

}  // namespace

bool isProgramFile(std::string_view name) {
    const std::string lower = lowerText(name);
    return std::any_of(programEndings.begin(), programEndings.end(),
                       [&](std::string_view ending) { return lower.size() > ending.size() && lower.ends_with(ending); });
}

std::string releaseFormText(std::string_view name) {
    std::string text = lowerText(trimmed(name));
    // Separators in front of the name ("[1] " is no separator: its digit is a word) are passed over.
    std::size_t lead = 0;
    while (lead < text.size()) {
        std::size_t next = 0;
        if (wordCharAt(text, lead, next)) break;
        lead = next;
    }
    text.erase(0, lead);
    return text;
}

bool isReleaseFormText(std::string_view text, std::string_view keyword) {
    const std::string_view word = trimmed(keyword);
    // The keyword's words may stand apart by any separators ("DLL-Injector", "Cheat_Engine"): at
    // least one, or they would be another keyword's name run together.
    std::size_t matched = 0;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (word[k] == ' ' || word[k] == '-') {
            const std::size_t before = matched;
            while (matched < text.size()) {
                std::size_t next = 0;
                if (wordCharAt(text, matched, next)) break;
                matched = next;
            }
            if (matched == before) return false;
            continue;
        }
        if (matched >= text.size() || text[matched] != word[k]) return false;
        ++matched;
    }
    if (word.empty() || matched == 0) return false;
    for (std::string_view ending : programEndings) {
        if (text.size() >= matched + ending.size() && text.ends_with(ending)) {
            text.remove_suffix(ending.size());
            break;
        }
    }
    std::string_view rest = text.substr(matched);
    while (!rest.empty()) {
        std::size_t next = 0;
        if (!wordCharAt(rest, 0, next)) {
            rest.remove_prefix(next);
            continue;
        }
        if (const std::size_t version = versionAt(rest); version != 0) {
            // A year in brackets is a film's or a book's, not a release's: "Doomsday (2008)".
            const bool bracketed = rest.data() > text.data() && rest.data()[-1] == '(';
            const bool year = version == 4 && (rest.starts_with("19") || rest.starts_with("20"));
            if (bracketed && year) return false;
            rest.remove_prefix(version);
            continue;
        }
        const auto release = std::find_if(releaseWords.begin(), releaseWords.end(),
                                          [&](std::string_view w) { return rest.starts_with(w); });
        if (release == releaseWords.end()) return false;
        rest.remove_prefix(release->size());
    }
    return true;
}
