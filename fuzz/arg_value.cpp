// argValue: the value after the first occurrence of "option " (case-sensitive), spaces skipped, a
// quoted value up to the next quote (no closing quote: empty), else up to the next space, line
// break or the end. Compared with a position-by-position reading of the same rule.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "game/mods.h"

namespace {

std::string referenceArgValue(std::string_view text, std::string_view option) {
    for (std::size_t at = 0; at + option.size() < text.size(); ++at) {
        if (text.substr(at, option.size()) != option || text[at + option.size()] != ' ') continue;
        std::size_t i = at + option.size();
        while (i < text.size() && text[i] == ' ') ++i;
        if (i == text.size()) return "";
        std::string value;
        if (text[i] == '"') {
            for (std::size_t j = i + 1; j < text.size(); ++j) {
                if (text[j] == '"') return value;
                value += text[j];
            }
            return "";
        }
        for (; i < text.size() && text[i] != ' ' && text[i] != '\r' && text[i] != '\n'; ++i) value += text[i];
        return value;
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string option = in.ConsumeBool() ? std::string("--gameDir") : in.ConsumeRandomLengthString(12);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const std::string value = argValue(text, option);
    fuzzCheck(value == referenceArgValue(text, option), "argValue differs from the reference");
    return 0;
}
