#include "scan/trace_probes.h"

std::vector<std::string> recycleRoots() {
    return {std::string("C:") + "\\$Recycle.Bin", std::string("D:") + "\\$Recycle.Bin"};
}
