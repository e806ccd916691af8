#include "game/injected.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/unicode.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Frees a loaded library at the end of the scope.
struct loadedLibrary {
    HMODULE handle = nullptr;
    explicit loadedLibrary(const fs::path& path) : handle(LoadLibraryW(path.c_str())) {}
    ~loadedLibrary() {
        if (handle) FreeLibrary(handle);
    }
    loadedLibrary(const loadedLibrary&) = delete;
    loadedLibrary& operator=(const loadedLibrary&) = delete;
};

std::string modulePath(HMODULE module) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
    return utf16ToUtf8(reinterpret_cast<const char16_t*>(buffer), n);
}

TEST(injectedDLLsWindowsTest, ownProcessHasNoOddModules) {
    ASSERT_FALSE(realMachine().listModulePaths(GetCurrentProcessId()).empty());
    EXPECT_EQ(injectedDLLs(realMachine(), GetCurrentProcessId()), std::nullopt);
}

TEST(injectedDLLsWindowsTest, notesALibraryLoadedFromDownloads) {
    tempDir dir;
    const fs::path downloads = dir.path() / "Downloads";
    fs::create_directories(downloads);
    const fs::path copy = downloads / "velmora-test-dll.dll";
    fs::copy_file(testBinDir() / "velmora-test-dll.dll", copy);
    std::string path;
    {
        loadedLibrary library(copy);
        ASSERT_NE(library.handle, nullptr);
        path = modulePath(library.handle);
        ASSERT_TRUE(lowerText(path).ends_with("\\downloads\\velmora-test-dll.dll")) << path;
        EXPECT_EQ(injectedDLLs(realMachine(), GetCurrentProcessId()),
                  std::vector<std::string>{"? dll: velmora-test-dll.dll  (" + path + ")"});
    }
    // Unloaded again, it is gone from the module list.
    EXPECT_EQ(injectedDLLs(realMachine(), GetCurrentProcessId()), std::nullopt);
}

}  // namespace
