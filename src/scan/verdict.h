// The verdict of a run: "clean", "suspicious" or "cheat", from its findings and the module notes.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A finding that is not soft (plain or history), or a note naming a module that matched a keyword
// ("enjekte dll:"), gives "cheat"; otherwise any finding or note gives "suspicious"; else "clean".
std::string verdictOf(const std::vector<std::string>& findings, const std::optional<std::vector<std::string>>& notes);
