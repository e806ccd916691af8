#include "scan/match.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>

#include "core/unicode.h"
#include "scan/keywords.h"

namespace {

constexpr std::size_t wordCount = cheatWords.size() + macroWords.size();

// Keyword i of the search: the cheat rows, then the macro rows.
std::string_view wordAt(std::size_t i) {
    return i < cheatWords.size() ? cheatWords[i] : macroWords[i - cheatWords.size()];
}

using foundSet = std::bitset<wordCount>;

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Emits the findings of the keywords found, cheat rows first, each table in its order.
void emitFound(const foundSet& found, const emitFn& emit, bool history) {
    for (std::size_t i = 0; i < cheatWords.size(); ++i) {
        if (!found[i]) continue;
        const std::string_view word = cheatWords[i];
        if (!history) {
            emit(std::string(word));
        } else if (isPureClient(word)) {
            std::string finding(word);
            finding += historySuffix;
            emit(finding);
        }
    }
    if (history) return;
    for (std::size_t i = 0; i < macroWords.size(); ++i) {
        if (found[cheatWords.size() + i]) emit("~" + std::string(macroWords[i]));
    }
}

// The keywords (each at least three bytes long, checked with the tables) grouped by their first two
// bytes, and a filter on their first three: one bit per hash of three bytes that start a keyword,
// small enough to stay in the first-level cache, so that almost every position of a text is passed
// over after one test.
struct keywordIndex {
    std::bitset<65536> starts;
    std::array<std::uint8_t, 65537> first{};  // offsets into ids, by pair
    std::array<std::uint8_t, wordCount> ids{};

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
        }
    }
};

const keywordIndex& index() {
    static const keywordIndex built;
    return built;
}

// The text as the keywords see it, made in one tight pass. The keywords are ASCII, so of the
// lower-cased text only its ASCII characters and where they stand next to each other matter: ASCII
// letters are lowered; the two characters whose simple lower-case mapping is ASCII, "İ" (U+0130) to
// "i" and the Kelvin sign (U+212A) to "k", become that letter; every other byte of 0x80 and above
// becomes 0x80, which no keyword holds. A lead byte is never a continuation byte, so both sequences
// are recognised wherever they occur, exactly as the UTF-8 decoder of lowerText reads them.
void foldForKeywords(std::string_view text, std::string& out) {
    out.resize(text.size());
    const unsigned char* in = bytes(text);
    char* dst = out.data();
    const std::size_t n = text.size();
    std::size_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = in[i];
        if (b < 0x80) {
            dst[w++] = static_cast<char>(static_cast<unsigned>(b - 'A') < 26u ? b + 32 : b);
        } else if (b == 0xC4 && i + 1 < n && in[i + 1] == 0xB0) {
            dst[w++] = 'i';
            ++i;
        } else if (b == 0xE2 && i + 2 < n && in[i + 1] == 0x84 && in[i + 2] == 0xAA) {
            dst[w++] = 'k';
            i += 2;
        } else {
            dst[w++] = static_cast<char>(0x80);
        }
    }
    out.resize(w);
}

}  // namespace

bool isPureClient(std::string_view keyword) {
    for (std::string_view client : pureClients) {
        if (client == keyword) return true;
    }
    return false;
}

void match(std::string_view text, const emitFn& emit, bool history) {
    std::string folded;
    foldForKeywords(text, folded);
    const keywordIndex& idx = index();
    const unsigned char* data = bytes(folded);
    const std::size_t n = folded.size();
    foundSet found;
    for (std::size_t i = 0; i + 2 < n; ++i) {
        if (!idx.starts[keywordIndex::hashOf(data + i)]) continue;
        const unsigned p = keywordIndex::pairOf(data + i);
        for (std::size_t k = idx.first[p]; k < idx.first[p + 1]; ++k) {
            const std::size_t id = idx.ids[k];
            if (found[id]) continue;
            const std::string_view word = wordAt(id);
            if (word.size() <= n - i && std::memcmp(data + i, word.data(), word.size()) == 0) found.set(id);
        }
        if (found.all()) break;
    }
    emitFound(found, emit, history);
}

void matchReference(std::string_view text, const emitFn& emit, bool history) {
    const std::string lower = lowerText(text);
    foundSet found;
    for (std::size_t i = 0; i < wordCount; ++i) {
        if (lower.find(wordAt(i)) != std::string::npos) found.set(i);
    }
    emitFound(found, emit, history);
}
