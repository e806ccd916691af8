#include "scan/trace_probes.h"

#include "sys/paths.h"

// The desktop's trash folder stands in for the Recycle Bin; none when no home is known.
std::vector<std::string> recycleRoots() {
    std::string data = envValue("XDG_DATA_HOME");
    if (data.empty()) {
        const std::string home = envValue("HOME");
        if (home.empty()) return {};
        data = joinPath({home, ".local", "share"});
    }
    return {joinPath({data, "Trash"})};
}
