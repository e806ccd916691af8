// The game process analysis: whether the Java game runs, which client it is, its mods and the
// modules loaded into it from odd places.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scan/match.h"
#include "sys/sys.h"

struct gameResult {
    std::string mc;
    std::optional<std::vector<std::string>> mods;   // absent: no mod found
    std::optional<std::vector<std::string>> notes;  // absent: no module note, or no game process
};

gameResult analyzeMinecraft(const machine& m, const emitFn& emit);
