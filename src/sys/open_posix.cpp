// Process control, URL opening and the app window on POSIX: SIGKILL of a process tree, xdg-open,
// Edge/Chrome/Chromium in app mode with the program's own profile, and the cleanup of its browsers.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>

#include "core/unicode.h"
#include "sys/app_window.h"
#include "sys/paths.h"
#include "sys/proc_posix.h"
#include "sys/sys.h"

namespace {

// The process and every process below it, through the parent links of /proc.
std::vector<pid_t> processTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (pid_t pid : procIds())
        if (std::optional<pid_t> parent = procParent(pid)) children.emplace(*parent, pid);
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

// Creates a folder and its missing parents with mode 0755; errors are left to the caller's use.
void makeDirs(const std::string& path) {
    std::string prefix;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        prefix = path.substr(0, pos);
        if (!prefix.empty()) ::mkdir(prefix.c_str(), 0755);
    }
}

}  // namespace

void killPid(std::uint32_t pid) {
    // 0 would signal this process's own group; no process has that id.
    if (pid == 0) return;
    for (pid_t member : processTree(static_cast<pid_t>(pid))) ::kill(member, SIGKILL);
}

void killTree(childProcess* process) {
    if (process) process->endTree();
}

void openURL(const std::string& url) {
    std::string error;
    if (!startProcess("xdg-open", {url}, &error)) std::cout << error << "\n" << std::flush;
}

std::string profileDir() {
    std::string base = envValue("LOCALAPPDATA");
    if (base.empty()) base = envValue("XDG_DATA_HOME");
    if (base.empty()) base = joinPath({envValue("HOME"), ".local/share"});
    return joinPath({base, "Velmora-Tarsk", "profil"});
}

std::unique_ptr<childProcess> openWindow(const std::string& pageURL) {
    const std::string profile = profileDir();
    makeDirs(profile);
    std::vector<std::string> args = windowArguments(pageURL, profile);
    // Chromium refuses to run as root without this switch.
    if (::geteuid() == 0) args.push_back("--no-sandbox");
    for (const char* browser : {"microsoft-edge", "google-chrome", "chromium"})
        if (std::unique_ptr<childProcess> window = startProcess(browser, args)) return window;
    startProcess("xdg-open", {pageURL});
    return nullptr;
}

void killProfileBrowsers(std::chrono::milliseconds bound) {
    runWithin(
        [] {
            for (pid_t pid : procIds()) {
                if (!isBrowser(procExeName(pid))) continue;
                if (procCmdline(pid).find("Velmora-Tarsk/profil") != std::string::npos) ::kill(pid, SIGKILL);
            }
        },
        bound);
}

bool isBrowser(std::string_view exeName) {
    const std::string name = lowerText(exeName);
    return name == "msedge" || name == "chrome" || name == "chromium";
}
