// The one-pass matcher: the same findings, in the same order, as one plain substring search per
// keyword (the 66 of the tables) over a lower-casing written here from the rule (ASCII letters,
// "İ" as "i", the Kelvin sign as "k"; nothing else can become ASCII), in both modes.
#include <algorithm>

#include "fuzz_support.h"
#include "scan/keywords.h"
#include "scan/match.h"

namespace {

std::string asciiView(std::string_view text) {
    std::string out;
    for (const char32_t c : refDecode(text)) {
        if (c >= 'A' && c <= 'Z') out += static_cast<char>(c + 32);
        else if (c < 0x80) out += static_cast<char>(c);
        else if (c == 0x0130) out += 'i';
        else if (c == 0x212A) out += 'k';
        else out += '\x80';  // never part of a keyword
    }
    return out;
}

std::vector<std::string> plainScan(std::string_view text, bool history) {
    const std::string low = asciiView(text);
    std::vector<std::string> found;
    for (const std::string_view word : cheatWords) {
        if (low.find(word) == std::string::npos) continue;
        if (!history) found.emplace_back(word);
        else if (std::find(pureClients.begin(), pureClients.end(), word) != pureClients.end())
            found.push_back(std::string(word) + std::string(historySuffix));
    }
    for (const std::string_view word : macroWords)
        if (!history && low.find(word) != std::string::npos) found.push_back("~" + std::string(word));
    return found;
}

std::vector<std::string> collect(void (*matcher)(std::string_view, const emitFn&, bool), std::string_view text,
                                 bool history) {
    std::vector<std::string> found;
    matcher(text, [&](const std::string& f) { found.push_back(f); }, history);
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool history : {false, true}) {
        const std::vector<std::string> want = plainScan(text, history);
        fuzzCheck(collect(match, text, history) == want, "match differs from the plain keyword scan");
        fuzzCheck(collect(matchReference, text, history) == want, "matchReference differs from the plain keyword scan");
    }
    return 0;
}
