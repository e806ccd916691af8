#include "scan/match.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>

#include "core/unicode.h"
#include "scan/keywords.h"
#include "scan/release_form.h"

namespace {

constexpr std::size_t wordCount = cheatWords.size() + macroWords.size();

// Keyword i of the search: the cheat rows, then the macro rows.
std::string_view wordAt(std::size_t i) {
    return i < cheatWords.size() ? cheatWords[i] : macroWords[i - cheatWords.size()];
}

using foundSet = std::bitset<wordCount>;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// What a character of the text is to the word rule.
enum kind : std::uint8_t {
    separator,  // neither letter nor digit
    lower,      // an ASCII lower-case letter
    upper,      // an ASCII upper-case letter, "İ" or the Kelvin sign
    digit,      // an ASCII digit
    other,      // a letter or digit beyond ASCII
};

// Punctuation, symbols and spaces beyond ASCII: they separate words as ASCII punctuation does. So
// do bytes that are not UTF-8 and the replacement character, which a name can be given to hide a
// word behind.
bool separatorRune(char32_t c) {
    return c == replacementChar || (c >= 0x80 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE10 && c <= 0xFE6F) || c == 0xFEFF ||
           (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
           (c >= 0xFF5B && c <= 0xFF65) || (c >= 0x1F000 && c <= 0x1FAFF);
}

kind asciiKind(unsigned char b) {
    if (b >= 'a' && b <= 'z') return lower;
    if (b >= 'A' && b <= 'Z') return upper;
    if (b >= '0' && b <= '9') return digit;
    return separator;
}

// A character's mark: what the folded text keeps of it besides its folded byte, so that its kind can
// be told where a keyword is found. An ASCII character is its own mark; "İ" and the Kelvin sign
// (upper-case letters) are marked 'A'; every other character beyond ASCII otherMark, or separatorMark
// for punctuation and bytes that are not UTF-8.
constexpr unsigned char separatorMark = 0x80;
constexpr unsigned char otherMark = 0x81;

kind kindOfMark(unsigned char mark) {
    if (mark < 0x80) return asciiKind(mark);
    return mark == otherMark ? other : separator;
}

bool letterOrDigit(kind k) { return k != separator; }

// Whether a word boundary lies between characters a and b (c the one after b, separator past the end).
bool boundary(kind a, kind b, kind c) {
    if (!letterOrDigit(a) || !letterOrDigit(b)) return true;
    return (a == lower && b == upper) || (a == upper && b == upper && c == lower);
}

// Whether keyword id, found at position i of the folded text (folded[i - 1] and marks[i - 1] exist,
// and marks up to n), stands there by its rule.
bool standsAt(std::size_t id, const unsigned char* folded, const unsigned char* marks, std::size_t i, std::size_t n) {
    const std::string_view word = wordAt(id);
    const wordRule rule = ruleOf(word);
    if (rule == wordRule::anywhere) return true;
    const std::size_t end = i + word.size();
    const auto at = [&](std::size_t p) { return p < n ? kindOfMark(marks[p]) : separator; };
    const bool endsWord = word.back() == ' ' || boundary(at(end - 1), at(end), at(end + 1));
    if (rule == wordRule::extension) {
        if (folded[i - 1] == '.' && endsWord) return true;
        // AutoHotkey's own compiler, Ahk2Exe.
        static constexpr std::string_view compiler = "2exe";
        return boundary(at(i - 1), at(i), at(i + 1)) && end + compiler.size() <= n &&
               std::memcmp(folded + end, compiler.data(), compiler.size()) == 0;
    }
    const bool beginsWord = word.front() == ' ' || boundary(at(i - 1), at(i), at(i + 1));
    return beginsWord && endsWord;
}

// The keywords (each at least three bytes long, checked with the tables) grouped by their first two
// bytes, and a filter on their first three: one bit per hash of three bytes that start a keyword,
// small enough to stay in the first-level cache, so that almost every position of a text is passed
// over after one test.
struct keywordIndex {
    std::bitset<65536> starts;
    std::array<std::uint8_t, 65537> first{};  // offsets into ids, by pair
    std::array<std::uint8_t, wordCount> ids{};
    std::size_t longest = 0;  // bytes of the longest keyword

    static unsigned pairOf(const unsigned char* s) { return static_cast<unsigned>(s[0]) << 8 | s[1]; }
    static unsigned hashOf(const unsigned char* s) { return (s[0] * 1024u ^ s[1] * 32u ^ s[2]) & 0xFFFFu; }

    keywordIndex() {
        static_assert(wordCount < 256);
        std::array<std::uint8_t, 65537> count{};
        for (std::size_t i = 0; i < wordCount; ++i) ++count[pairOf(bytes(wordAt(i))) + 1];
        for (std::size_t p = 1; p < count.size(); ++p) count[p] = static_cast<std::uint8_t>(count[p] + count[p - 1]);
        first = count;
        for (std::size_t i = 0; i < wordCount; ++i) {  // in table order within each pair
            const unsigned p = pairOf(bytes(wordAt(i)));
            ids[count[p]++] = static_cast<std::uint8_t>(i);
            starts.set(hashOf(bytes(wordAt(i))));
            longest = std::max(longest, wordAt(i).size());
        }
    }
};

const keywordIndex& index() {
    static const keywordIndex built;
    return built;
}

// The text as the keywords see it, folded one block at a time, with the kind of every folded
// character. The keywords are ASCII, so of the lower-cased text only its ASCII characters and where
// they stand next to each other matter: ASCII letters are lowered; the two characters whose simple
// lower-case mapping is ASCII, "İ" (U+0130) to "i" and the Kelvin sign (U+212A) to "k", become that
// letter; every other character beyond ASCII, and every byte that is not UTF-8, becomes 0x80, which
// no keyword holds. One character (or stray byte) gives exactly one folded byte.
class keywordFolder {
public:
    explicit keywordFolder(std::string_view text) : text_(text) {}

    bool done() const { return i_ >= text_.size(); }

    // Folds on from where the last call stopped until out is full or the text has ended, each folded
    // byte's mark at the same place of marks; returns the new end of out.
    std::size_t fill(unsigned char* out, unsigned char* marks, std::size_t from, std::size_t capacity) {
        const unsigned char* in = bytes(text_);
        const std::size_t n = text_.size();
        std::size_t i = i_;
        std::size_t w = from;
        while (w < capacity && i < n) {
            // Eight ASCII bytes at a time: add 0x20 to each of 'A' to 'Z'.
            if (capacity - w >= 8 && n - i >= 8) {
                std::uint64_t v;
                std::memcpy(&v, in + i, 8);
                if ((v & highBits) == 0) {
                    const std::uint64_t upperBits = (v + ones * (0x80 - 'A')) & ~(v + ones * (0x80 - 'Z' - 1)) & highBits;
                    std::memcpy(marks + w, in + i, 8);
                    v |= upperBits >> 2;
                    std::memcpy(out + w, &v, 8);
                    w += 8;
                    i += 8;
                    continue;
                }
            }
            const unsigned char b = in[i];
            if (b < 0x80) {
                marks[w] = b;
                out[w++] = static_cast<unsigned>(b - 'A') < 26u ? static_cast<unsigned char>(b + 32) : b;
                ++i;
                continue;
            }
            const bool valid = validUtf8At(text_, i);
            const char32_t c = decodeUtf8(text_, i);
            if (valid && (c == 0x130 || c == 0x212A)) {
                marks[w] = 'A';
                out[w++] = c == 0x130 ? 'i' : 'k';
            } else {
                marks[w] = !valid || separatorRune(c) ? separatorMark : otherMark;
                out[w++] = 0x80;
            }
        }
        i_ = i;
        return w;
    }

private:
    static constexpr std::uint64_t ones = 0x0101010101010101u;
    static constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::string_view text_;
    std::size_t i_ = 0;
};

keywordHits hitsOf(const foundSet& found) {
    keywordHits hits;
    for (std::size_t i = 0; i < cheatWords.size(); ++i) {
        if (found[i]) hits.cheat.push_back(cheatWords[i]);
    }
    for (std::size_t i = 0; i < macroWords.size(); ++i) {
        if (found[cheatWords.size() + i]) hits.macro.push_back(macroWords[i]);
    }
    return hits;
}

void emitAll(const std::vector<std::string>& findings, const emitFn& emit, const evidence& where) {
    for (const std::string& finding : findings) emit(finding, where);
}

}  // namespace

std::string evidenceText(std::string_view item) {
    std::string out;
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < item.size()) {
        if (count == evidenceTextLimit - 1 && pos < item.size()) {
            // One place left: the rest, if it is more than one character, becomes "…".
            std::size_t next = pos;
            decodeUtf8(item, next);
            if (next < item.size()) {
                out += "…";
                return out;
            }
        }
        const char32_t c = decodeUtf8(item, pos);
        appendUtf8(out, c);
        ++count;
    }
    return out;
}

namespace {

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) decodeUtf8(text, pos);
    return count;
}

// The byte position of every character of text, and its end.
std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        decodeUtf8(text, pos);
    }
    starts.push_back(text.size());
    return starts;
}

// Where the keyword (its end spaces aside) first stands in text, letter case aside; npos for none.
std::size_t keywordPosition(std::string_view text, std::string_view keyword) {
    while (!keyword.empty() && keyword.front() == ' ') keyword.remove_prefix(1);
    while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
    if (keyword.empty() || keyword.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = 0; i + keyword.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < keyword.size()) {
            char c = text[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (c != keyword[k]) break;
            ++k;
        }
        if (k == keyword.size()) return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string evidenceAround(std::string_view mark, std::string_view item, std::string_view keyword) {
    const std::size_t room = evidenceTextLimit - characterCount(mark);
    const std::vector<std::size_t> starts = characterStarts(item);
    const std::size_t count = starts.size() - 1;
    if (count <= room) return std::string(mark) + std::string(item);
    const std::size_t at = keywordPosition(item, keyword);
    // The character that holds the keyword's first byte; a little of what comes before it is kept.
    std::size_t first = 0;
    if (at != std::string_view::npos) {
        first = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
    }
    constexpr std::size_t before = 24;
    std::size_t begin = first > before ? first - before : 0;
    // Each cut side takes one place for its "…".
    std::size_t width = room - (begin > 0 ? 1 : 0);
    if (begin + width < count) --width;
    if (begin + width > count) {
        begin = count - (room - 1);
        width = room - 1;
    }
    std::string out(mark);
    if (begin > 0) out += "…";
    out += item.substr(starts[begin], starts[begin + width] - starts[begin]);
    if (begin + width < count) out += "…";
    return out;
}

bool isPureClient(std::string_view keyword) {
    for (std::string_view client : pureClients) {
        if (client == keyword) return true;
    }
    return false;
}

keywordHits keywordsIn(std::string_view text) {
    const keywordIndex& idx = index();
    // The folded text goes through a small buffer that stays in the cache. Its first place holds the
    // character before the block (a separator at the start of the text). The last bytes of a block,
    // too few to hold the longest keyword and the two characters after it, are carried to the front
    // of the next one and tested there.
    constexpr std::size_t blockSize = 16384;
    std::array<unsigned char, blockSize> block;
    std::array<unsigned char, blockSize> marks;
    const std::size_t carry = idx.longest + 2;
    keywordFolder folder(text);
    foundSet found;
    block[0] = ' ';
    marks[0] = ' ';
    std::size_t kept = 1;
    for (;;) {
        const std::size_t n = folder.fill(block.data(), marks.data(), kept, block.size());
        const bool last = folder.done();
        // The start positions tested in this block; a keyword is at least three bytes long.
        const std::size_t end = !last ? n - carry + 1 : n > 2 ? n - 2 : 1;
        const unsigned char* data = block.data();
        for (std::size_t i = 1; i < end; ++i) {
            if (!idx.starts[keywordIndex::hashOf(data + i)]) continue;
            const unsigned p = keywordIndex::pairOf(data + i);
            for (std::size_t k = idx.first[p]; k < idx.first[p + 1]; ++k) {
                const std::size_t id = idx.ids[k];
                if (found[id]) continue;
                const std::string_view word = wordAt(id);
                if (word.size() <= n - i && std::memcmp(data + i, word.data(), word.size()) == 0 &&
                    standsAt(id, data, marks.data(), i, n))
                    found.set(id);
            }
        }
        if (last || found.all()) break;
        // The character before the next tested position, and the untested rest.
        std::memmove(block.data(), block.data() + end - 1, n - end + 1);
        std::memmove(marks.data(), marks.data() + end - 1, n - end + 1);
        kept = n - end + 1;
    }
    return hitsOf(found);
}

keywordHits keywordsInReference(std::string_view text) {
    // One character per code point: its lower-cased form if ASCII (else 0x80) and its mark.
    std::string folded = " ";
    std::vector<unsigned char> marks = {' '};
    for (std::size_t pos = 0; pos < text.size();) {
        const bool valid = validUtf8At(text, pos);
        const char32_t c = decodeUtf8(text, pos);
        const char32_t low = valid ? lowerRune(c) : replacementChar;
        if (low < 0x80) {
            folded += static_cast<char>(low);
            marks.push_back(c < 0x80 ? static_cast<unsigned char>(c) : 'A');
        } else {
            folded += '\x80';
            marks.push_back(!valid || separatorRune(c) ? separatorMark : otherMark);
        }
    }
    const auto* data = bytes(folded);
    foundSet found;
    for (std::size_t id = 0; id < wordCount; ++id) {
        const std::string_view word = wordAt(id);
        for (std::size_t at = folded.find(word, 1); at != std::string::npos && !found[id];
             at = folded.find(word, at + 1)) {
            if (standsAt(id, data, marks.data(), at, folded.size())) found.set(id);
        }
    }
    return hitsOf(found);
}

std::vector<std::string> findingsOf(const keywordHits& hits, bool history) {
    std::vector<std::string> out;
    for (std::string_view word : hits.cheat) {
        if (!history) {
            out.emplace_back(word);
        } else if (isPureClient(word)) {
            out.push_back(std::string(word) + std::string(historySuffix));
        }
    }
    if (history) return out;
    for (std::string_view word : hits.macro) out.push_back("~" + std::string(word));
    return out;
}

void match(std::string_view text, const emitFn& emit, bool history) {
    emitAll(findingsOf(keywordsIn(text), history), emit, {});
}

void match(std::string_view text, const emitFn& emit, bool history, std::string_view src, std::string_view item) {
    const keywordHits hits = keywordsIn(text);
    if (findingsOf(hits, history).empty()) return;
    emitHits(hits, emit, history, src, item.empty() ? text : item);
}

void matchDistinctive(std::string_view text, const emitFn& emit, bool history, std::string_view src,
                      std::string_view item) {
    keywordHits hits = keywordsIn(text);
    std::erase_if(hits.cheat, [](std::string_view word) { return ruleOf(word) == wordRule::wholeWord; });
    std::erase_if(hits.macro, [](std::string_view word) { return ruleOf(word) == wordRule::wholeWord; });
    emitHits(hits, emit, history, src, item.empty() ? text : item);
}

keywordHits hitsOutside(std::string_view text, const std::vector<std::string_view>& releaseNames) {
    const keywordHits found = keywordsIn(text);
    std::vector<std::string> released;
    released.reserve(releaseNames.size());
    for (std::string_view name : releaseNames) released.push_back(releaseFormText(name));
    // keywordClasses holds the rows of cheatWords and then of macroWords, in table order.
    const auto counts = [&](std::size_t row, const std::vector<std::string_view>& inText) {
        const std::string_view word = keywordClasses[row].keyword;
        if (!keywordClasses[row].ordinary) return std::find(inText.begin(), inText.end(), word) != inText.end();
        return std::any_of(released.begin(), released.end(), [&](const std::string& name) { return isReleaseFormText(name, word); });
    };
    // In table order: a release form need not stand as a word in the text ("vapeloader").
    keywordHits hits;
    for (std::size_t i = 0; i < cheatWords.size(); ++i) {
        if (counts(i, found.cheat)) hits.cheat.push_back(cheatWords[i]);
    }
    for (std::size_t i = 0; i < macroWords.size(); ++i) {
        if (counts(cheatWords.size() + i, found.macro)) hits.macro.push_back(macroWords[i]);
    }
    return hits;
}

keywordHits hitsOutside(std::string_view text, std::initializer_list<std::string_view> releaseNames) {
    return hitsOutside(text, std::vector<std::string_view>(releaseNames));
}

void emitHits(const keywordHits& hits, const emitFn& emit, bool history, std::string_view src, std::string_view item) {
    const std::vector<std::string> findings = findingsOf(hits, history);
    if (findings.empty()) return;
    const std::string_view first = !hits.cheat.empty() ? hits.cheat.front() : hits.macro.front();
    emitAll(findings, emit, {std::string(src), evidenceAround(byName, item, first)});
}

void matchReference(std::string_view text, const emitFn& emit, bool history) {
    emitAll(findingsOf(keywordsInReference(text), history), emit, {});
}
