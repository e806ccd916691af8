// The server link: the version check at start and the result report of each run.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Asks the vendor's server once whether this version is still accepted and fills versionInfo.
void checkVersion();

struct reportResult {
    bool sent = false;
    std::string err;  // empty when sent
};

// Posts one run's result to the vendor's server.
reportResult report(const std::string& name, const std::string& code, const std::string& verdict,
                    const std::vector<std::string>& findings, const std::string& mc,
                    const std::optional<std::vector<std::string>>& mods,
                    const std::optional<std::vector<std::string>>& notes);
