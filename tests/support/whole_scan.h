// The whole scan on a corpus PC (honest or cheater), as the corpus tests run it: the status made
// ready for the PC's player without pauses, and every report the scan sends kept for the test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/honest_pcs.h"

// The system whose PCs this build scans: the Windows build the Windows PCs, the Linux build the Linux ones.
#ifdef _WIN32
inline constexpr pcSystem thisSystem = pcSystem::windows;
#else
inline constexpr pcSystem thisSystem = pcSystem::linux;
#endif

// A report as the scan sent it, with the fields the corpus tests judge.
struct sentReport {
    std::string verdict, mc;
    std::vector<std::string> findings;
    std::optional<std::vector<std::string>> notes;
};

// Items one to a line, indented under a failure message; " (none)" for no items.
std::string listed(const std::vector<std::string>& items);

// Clears the records and readies the status for a scan of the player's PC, with no pauses.
void readyScanFor(const std::string& player);

// Runs the whole scan on the tree's machine and gives each report it sent, in order.
std::vector<sentReport> wholeScan(pcTree& tree);

// A PC's id as a test name ('-' is not allowed there).
std::string testNameOf(std::string id);
