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

// The keywords grouped by their first two bytes: a bit per byte pair that starts some keyword
// (small enough to stay in the first-level cache), and for each pair the keywords that start with it.
struct pairIndex {
    std::bitset<65536> starts;
    std::array<std::uint8_t, 65537> first{};  // offsets into ids, by pair
    std::array<std::uint8_t, wordCount> ids{};

    static unsigned pairOf(std::string_view s, std::size_t i) {
        return static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 8 |
               static_cast<unsigned char>(s[i + 1]);
    }

    pairIndex() {
        static_assert(wordCount < 256);
        std::array<std::uint8_t, 65537> count{};
        for (std::size_t i = 0; i < wordCount; ++i) ++count[pairOf(wordAt(i), 0) + 1];
        for (std::size_t p = 1; p < count.size(); ++p) count[p] = static_cast<std::uint8_t>(count[p] + count[p - 1]);
        first = count;
        for (std::size_t i = 0; i < wordCount; ++i) {  // in table order within each pair
            const unsigned p = pairOf(wordAt(i), 0);
            ids[count[p]++] = static_cast<std::uint8_t>(i);
            starts.set(p);
        }
    }
};

const pairIndex& index() {
    static const pairIndex built;
    return built;
}

}  // namespace

bool isPureClient(std::string_view keyword) {
    for (std::string_view client : pureClients) {
        if (client == keyword) return true;
    }
    return false;
}

void match(std::string_view text, const emitFn& emit, bool history) {
    const std::string lower = lowerText(text);
    const pairIndex& idx = index();
    const char* data = lower.data();
    const std::size_t n = lower.size();
    foundSet found;
    // Every keyword is at least two bytes long, so only positions with a following byte can start one.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const unsigned p = pairIndex::pairOf(lower, i);
        if (!idx.starts[p]) continue;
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
