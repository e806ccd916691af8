// Process, module and window lists through the Toolhelp and window functions of kernel32/user32,
// bound by name once at program start.
#include <windows.h>
#include <tlhelp32.h>

#include <cstddef>
#include <cstring>

#include "core/unicode.h"
#include "sys/sys.h"

namespace {

// PROCESSENTRY32W, 64-bit layout.
struct processEntry32 {
    std::uint32_t Size;
    std::uint32_t Usage;
    std::uint32_t ProcessID;
    std::uintptr_t DefaultHeapID;
    std::uint32_t ModuleID;
    std::uint32_t Threads;
    std::uint32_t ParentProcessID;
    std::int32_t PriClassBase;
    std::uint32_t Flags;
    char16_t ExeFile[260];
};

// MODULEENTRY32W, 64-bit layout.
struct moduleEntry32 {
    std::uint32_t Size;
    std::uint32_t ModuleID;
    std::uint32_t ProcessID;
    std::uint32_t GlblcntUsage;
    std::uint32_t ProccntUsage;
    std::uintptr_t ModBaseAddr;
    std::uint32_t ModBaseSize;
    std::uintptr_t HModule;
    char16_t ModuleName[256];
    char16_t ExePath[260];
};

static_assert(sizeof(processEntry32) == 568, "PROCESSENTRY32W is 568 bytes in a 64-bit process");
static_assert(sizeof(moduleEntry32) == 1080, "MODULEENTRY32W is 1080 bytes in a 64-bit process");
static_assert(sizeof(processEntry32) == sizeof(PROCESSENTRY32W));
static_assert(offsetof(processEntry32, ProcessID) == offsetof(PROCESSENTRY32W, th32ProcessID));
static_assert(offsetof(processEntry32, ExeFile) == offsetof(PROCESSENTRY32W, szExeFile));
static_assert(sizeof(moduleEntry32) == sizeof(MODULEENTRY32W));
static_assert(offsetof(moduleEntry32, ExePath) == offsetof(MODULEENTRY32W, szExePath));

constexpr DWORD snapProcess = 2;        // TH32CS_SNAPPROCESS
constexpr DWORD snapModules = 8 + 16;   // TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32
constexpr int moduleSnapshotAttempts = 6;
constexpr int titleUnits = 512;

using createSnapshotFn = HANDLE(WINAPI*)(DWORD flags, DWORD pid);
using processWalkFn = BOOL(WINAPI*)(HANDLE snapshot, processEntry32* entry);
using moduleWalkFn = BOOL(WINAPI*)(HANDLE snapshot, moduleEntry32* entry);
using closeHandleFn = BOOL(WINAPI*)(HANDLE handle);
using enumWindowsFn = BOOL(WINAPI*)(WNDENUMPROC callback, LPARAM value);
using isWindowVisibleFn = BOOL(WINAPI*)(HWND window);
using getWindowTextFn = int(WINAPI*)(HWND window, char16_t* buffer, int count);

template <typename fn>
fn bind(HMODULE library, const char* name) {
    fn f = nullptr;
    if (!library) return f;
    const FARPROC p = GetProcAddress(library, name);
    static_assert(sizeof(f) == sizeof(p));
    std::memcpy(&f, &p, sizeof f);
    return f;
}

struct systemFunctions {
    createSnapshotFn createToolhelp32Snapshot;
    processWalkFn process32FirstW;
    processWalkFn process32NextW;
    moduleWalkFn module32FirstW;
    moduleWalkFn module32NextW;
    closeHandleFn closeHandle;
    enumWindowsFn enumWindows;
    isWindowVisibleFn isWindowVisible;
    getWindowTextFn getWindowTextW;
};

systemFunctions bindAll() {
    const HMODULE kernel32 = LoadLibraryW(L"kernel32.dll");
    const HMODULE user32 = LoadLibraryW(L"user32.dll");
    return {
        bind<createSnapshotFn>(kernel32, "CreateToolhelp32Snapshot"),
        bind<processWalkFn>(kernel32, "Process32FirstW"),
        bind<processWalkFn>(kernel32, "Process32NextW"),
        bind<moduleWalkFn>(kernel32, "Module32FirstW"),
        bind<moduleWalkFn>(kernel32, "Module32NextW"),
        bind<closeHandleFn>(kernel32, "CloseHandle"),
        bind<enumWindowsFn>(user32, "EnumWindows"),
        bind<isWindowVisibleFn>(user32, "IsWindowVisible"),
        bind<getWindowTextFn>(user32, "GetWindowTextW"),
    };
}

// Bound during program initialisation, before any task can call the lists.
const systemFunctions sys = bindAll();

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// A snapshot handle, closed with the bound CloseHandle exactly once.
class snapshot {
public:
    explicit snapshot(HANDLE h) : h_(h) {}
    ~snapshot() {
        if (usable(h_) && sys.closeHandle) sys.closeHandle(h_);
    }
    snapshot(const snapshot&) = delete;
    snapshot& operator=(const snapshot&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return usable(h_); }

private:
    HANDLE h_;
};

struct titleContext {
    std::vector<std::string>* titles;
};

BOOL CALLBACK addTitle(HWND window, LPARAM value) {
    auto* context = reinterpret_cast<titleContext*>(value);
    if (!sys.isWindowVisible(window)) return TRUE;
    char16_t buffer[titleUnits] = {};
    const int n = sys.getWindowTextW(window, buffer, titleUnits);
    if (n > 0) context->titles->push_back(utf16ToUtf8(buffer, static_cast<std::size_t>(n)));
    return TRUE;
}

}  // namespace

std::vector<procInfo> listProcs() {
    std::vector<procInfo> procs;
    if (!sys.createToolhelp32Snapshot || !sys.process32FirstW || !sys.process32NextW) return procs;
    const snapshot snap(sys.createToolhelp32Snapshot(snapProcess, 0));
    if (!snap.valid()) return procs;
    processEntry32 entry{};
    entry.Size = sizeof(entry);
    for (BOOL more = sys.process32FirstW(snap.get(), &entry); more; more = sys.process32NextW(snap.get(), &entry))
        procs.push_back({entry.ProcessID, utf16ToUtf8(entry.ExeFile, std::size(entry.ExeFile))});
    return procs;
}

std::vector<std::string> listModulePaths(std::uint32_t pid) {
    std::vector<std::string> paths;
    if (!sys.createToolhelp32Snapshot || !sys.module32FirstW || !sys.module32NextW) return paths;
    HANDLE h = nullptr;
    // Module snapshots fail now and then while the process loads a library; retry at once.
    for (int attempt = 0; attempt < moduleSnapshotAttempts && !usable(h); ++attempt)
        h = sys.createToolhelp32Snapshot(snapModules, pid);
    const snapshot snap(h);
    if (!snap.valid()) return paths;
    moduleEntry32 entry{};
    entry.Size = sizeof(entry);
    for (BOOL more = sys.module32FirstW(snap.get(), &entry); more; more = sys.module32NextW(snap.get(), &entry))
        paths.push_back(utf16ToUtf8(entry.ExePath, std::size(entry.ExePath)));
    return paths;
}

std::vector<std::string> windowTitles() {
    std::vector<std::string> titles;
    if (!sys.enumWindows || !sys.isWindowVisible || !sys.getWindowTextW) return titles;
    titleContext context{&titles};
    sys.enumWindows(addTitle, reinterpret_cast<LPARAM>(&context));
    return titles;
}
