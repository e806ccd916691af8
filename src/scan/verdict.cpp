#include "scan/verdict.h"

#include <string_view>

namespace {

constexpr std::string_view injectedNote = "enjekte dll:";

}  // namespace

std::string verdictOf(const std::vector<std::string>& findings, const std::optional<std::vector<std::string>>& notes) {
    for (const std::string& finding : findings) {
        if (!finding.starts_with('~')) return "cheat";
    }
    const bool anyNote = notes && !notes->empty();
    if (anyNote) {
        for (const std::string& note : *notes) {
            if (note.starts_with(injectedNote)) return "cheat";
        }
    }
    return findings.empty() && !anyNote ? "clean" : "suspicious";
}
