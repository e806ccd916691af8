#include "support/whole_scan.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "app/run_scan.h"
#include "core/records.h"

std::string listed(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += "\n    " + item;
    return out.empty() ? " (none)" : out;
}

void readyScanFor(const std::string& player) {
    resetRecordsForTest();
    status.pause = std::chrono::milliseconds(0);
    std::lock_guard lock(status.mu);
    status.name = player;
    status.code = "481516";
}

std::vector<sentReport> wholeScan(pcTree& tree) {
    using texts = std::vector<std::string>;
    std::vector<sentReport> sent;
    runScanWith(tree.seam(), [&](const std::string&, const std::string&, const std::string& verdict,
                                 const texts& findings, const std::string& mc, const std::optional<texts>&,
                                 const std::optional<texts>& notes, const std::vector<evidenceRow>&) {
        sent.push_back({verdict, mc, findings, notes});
        return reportResult{true, ""};
    });
    return sent;
}

std::string testNameOf(std::string id) {
    std::replace(id.begin(), id.end(), '-', '_');
    return id;
}
