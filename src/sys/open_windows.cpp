// Process control, URL opening and the app window on Windows: taskkill, rundll32, Edge/Chrome in
// app mode with the program's own profile, and the PowerShell cleanup of that profile's browsers.
#include <windows.h>

#include <filesystem>
#include <iostream>

#include "core/unicode.h"
#include "sys/app_window.h"
#include "sys/files.h"
#include "sys/paths.h"
#include "sys/sys.h"

void killPid(std::uint32_t pid) {
    std::unique_ptr<childProcess> taskkill = startProcess("taskkill", {"/PID", std::to_string(pid), "/T", "/F"});
    if (taskkill) taskkill->wait();
}

void killTree(childProcess* process) {
    if (process) process->endTree();
}

void openURL(const std::string& url) {
    std::string error;
    if (!startProcess("rundll32", {"url.dll,FileProtocolHandler", url}, &error))
        std::cout << error << "\n" << std::flush;
}

std::string profileDir() { return joinPath({envValue("LOCALAPPDATA"), "Velmora-Tarsk", "profil"}); }

std::unique_ptr<childProcess> openWindow(const std::string& pageURL) {
    const std::string profile = profileDir();
    std::error_code ignored;
    std::filesystem::create_directories(toFsPath(profile), ignored);

    const std::string edge = "Microsoft\\Edge\\Application\\msedge.exe";
    const std::string chrome = "Google\\Chrome\\Application\\chrome.exe";
    // A folder variable that is not set would leave a path relative to the current folder, and a
    // browser is never started from there.
    auto under = [](const char* variable, const std::string& tail) {
        const std::string folder = envValue(variable);
        return folder.empty() ? std::string() : joinPath({folder, tail});
    };
    const std::vector<std::string> candidates = {
        under("ProgramFiles(x86)", edge),
        under("ProgramFiles", edge),
        under("ProgramFiles", chrome),
        under("ProgramFiles(x86)", chrome),
        under("LocalAppData", chrome),
    };
    const std::vector<std::string> args = windowArguments(pageURL, profile);
    for (const std::string& candidate : candidates) {
        if (candidate.empty()) continue;
        const std::u16string path = utf8ToUtf16(candidate);
        if (GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())) == INVALID_FILE_ATTRIBUTES) continue;
        if (std::unique_ptr<childProcess> browser = startProcess(candidate, args)) return browser;
    }
    // No browser of our own: the default browser opens the page.
    startProcess("cmd", {"/c", "start", "", pageURL});
    return nullptr;
}

void killProfileBrowsers(std::chrono::milliseconds bound) {
    runWithin(
        [] {
            std::unique_ptr<childProcess> powershell =
                startProcess("powershell", {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", profileKillScript});
            if (powershell) powershell->wait();
        },
        bound);
}

bool isBrowser(std::string_view exeName) {
    const std::string name = lowerText(exeName);
    return name == "msedge.exe" || name == "chrome.exe";
}
