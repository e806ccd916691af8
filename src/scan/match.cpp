#include "scan/match.h"

#include <algorithm>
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
        if (!found[cheatWords.size() + i]) continue;
        std::string finding = "~";
        finding += macroWords[i];
        emit(finding);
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

// The text as the keywords see it, folded one block at a time. The keywords are ASCII, so of the
// lower-cased text only its ASCII characters and where they stand next to each other matter: ASCII
// letters are lowered; the two characters whose simple lower-case mapping is ASCII, "İ" (U+0130) to
// "i" and the Kelvin sign (U+212A) to "k", become that letter; every other byte of 0x80 and above
// becomes 0x80, which no keyword holds. A lead byte is never a continuation byte, so both sequences
// are recognised wherever they occur, exactly as the UTF-8 decoder of lowerText reads them.
class keywordFolder {
public:
    explicit keywordFolder(std::string_view text) : in_(bytes(text)), n_(text.size()) {}

    bool done() const { return i_ >= n_; }

    // Folds on from where the last call stopped until out is full or the text has ended; returns the
    // new end of out. One input byte or sequence gives exactly one folded byte.
    std::size_t fill(unsigned char* out, std::size_t from, std::size_t capacity) {
        // Locals, since stores through out could otherwise alias the members.
        const unsigned char* in = in_;
        const std::size_t n = n_;
        std::size_t i = i_;
        std::size_t w = from;
        while (w < capacity && i < n) {
            // Eight ASCII bytes at a time: add 0x20 to each of 'A' to 'Z'.
            if (capacity - w >= 8 && n - i >= 8) {
                std::uint64_t v;
                std::memcpy(&v, in + i, 8);
                if ((v & highBits) == 0) {
                    const std::uint64_t upper = (v + ones * (0x80 - 'A')) & ~(v + ones * (0x80 - 'Z' - 1)) & highBits;
                    v |= upper >> 2;
                    std::memcpy(out + w, &v, 8);
                    w += 8;
                    i += 8;
                    continue;
                }
            }
            const unsigned char b = in[i];
            if (b < 0x80) {
                out[w++] = static_cast<unsigned>(b - 'A') < 26u ? static_cast<unsigned char>(b + 32) : b;
                ++i;
            } else if (b == 0xC4 && i + 1 < n && in[i + 1] == 0xB0) {
                out[w++] = 'i';
                i += 2;
            } else if (b == 0xE2 && i + 2 < n && in[i + 1] == 0x84 && in[i + 2] == 0xAA) {
                out[w++] = 'k';
                i += 3;
            } else {
                out[w++] = 0x80;
                ++i;
            }
        }
        i_ = i;
        return w;
    }

private:
    static constexpr std::uint64_t ones = 0x0101010101010101u;
    static constexpr std::uint64_t highBits = 0x8080808080808080u;
    const unsigned char* in_;
    std::size_t n_;
    std::size_t i_ = 0;
};

}  // namespace

bool isPureClient(std::string_view keyword) {
    for (std::string_view client : pureClients) {
        if (client == keyword) return true;
    }
    return false;
}

void match(std::string_view text, const emitFn& emit, bool history) {
    const keywordIndex& idx = index();
    // The folded text goes through a small buffer that stays in the cache. The last bytes of a block,
    // too few to hold the longest keyword, are carried to the front of the next one and tested there.
    constexpr std::size_t blockSize = 16384;
    std::array<unsigned char, blockSize> block;
    const std::size_t carry = idx.longest - 1;
    keywordFolder folder(text);
    foundSet found;
    std::size_t kept = 0;
    for (;;) {
        const std::size_t n = folder.fill(block.data(), kept, block.size());
        const bool last = folder.done();
        // The start positions tested in this block; a keyword is at least three bytes long.
        const std::size_t end = !last ? n - carry : n > 2 ? n - 2 : 0;
        const unsigned char* data = block.data();
        for (std::size_t i = 0; i < end; ++i) {
            if (!idx.starts[keywordIndex::hashOf(data + i)]) continue;
            const unsigned p = keywordIndex::pairOf(data + i);
            for (std::size_t k = idx.first[p]; k < idx.first[p + 1]; ++k) {
                const std::size_t id = idx.ids[k];
                if (found[id]) continue;
                const std::string_view word = wordAt(id);
                if (word.size() <= n - i && std::memcmp(data + i, word.data(), word.size()) == 0) found.set(id);
            }
        }
        if (last || found.all()) break;
        std::memmove(block.data(), block.data() + end, carry);
        kept = carry;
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
