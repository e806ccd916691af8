// Placeholders so the program links while the platform layer is written. To be replaced.
#include "sys/sys.h"

#include <cstdlib>

std::vector<procInfo> listProcs() { return {}; }
std::vector<std::string> listModulePaths(std::uint32_t) { return {}; }
std::vector<std::string> windowTitles() { return {}; }
std::string run(const std::string&, const std::vector<std::string>&) { return {}; }
childProcess::~childProcess() = default;
void childProcess::wait() {}
std::unique_ptr<childProcess> startProcess(const std::string&, const std::vector<std::string>&, std::string*) { return nullptr; }
void killPid(std::uint32_t) {}
void killTree(childProcess*) {}
void openURL(const std::string&) {}
std::unique_ptr<childProcess> openWindow(const std::string&) { return nullptr; }
std::string profileDir() { return {}; }
void killProfileBrowsers(std::chrono::milliseconds) {}
bool isBrowser(std::string_view) { return false; }
std::string envValue(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? v : "";
}
