#include "sys/sys.h"

const machine& realMachine() {
    static const machine real{
        .listProcs = [] { return listProcs(); },
        .listModulePaths = [](std::uint32_t pid) { return listModulePaths(pid); },
        .windowTitles = [] { return windowTitles(); },
        .run = [](const std::string& tool, const std::vector<std::string>& args) { return run(tool, args); },
    };
    return real;
}
