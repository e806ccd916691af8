// The system's own reg prints the layout that registry_history.h reads (under Wine, Wine's reg):
// values written to a scratch key of the user's registry are read back from its listing.
#include "scan/registry_history.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>

#include "sys/paths.h"
#include "sys/sys.h"

namespace {

using names = std::vector<std::string>;

class scratchKey {
public:
    scratchKey() : name_("HKCU\\Software\\VelmoraTarskTest" + std::to_string(GetCurrentProcessId())) {}
    ~scratchKey() { run("reg", {"delete", name_, "/f"}); }
    scratchKey(const scratchKey&) = delete;
    scratchKey& operator=(const scratchKey&) = delete;
    const std::string& name() const { return name_; }
    // Adds one value; false when reg did not take it.
    bool add(const std::string& subkey, const std::string& value, const std::string& type, const std::string& data) {
        const runResult r = run("reg", {"add", name_ + "\\" + subkey, "/v", value, "/t", type, "/d", data, "/f"});
        return r.started && !r.timedOut && r.output.find("ERROR") == std::string::npos;
    }
    std::string listing(const std::string& subkey) const { return run("reg", {"query", name_ + "\\" + subkey, "/s"}).output; }

private:
    std::string name_;
};

TEST(RegistryHistoryOnWindows, TheSystemsRegPrintsTheLayoutReadHere) {
    scratchKey key;
    // "vape.jar", its NUL unit and a byte of the shortcut's item; the list's order names nothing.
    ASSERT_TRUE(key.add("RecentDocs\\.jar", "0", "REG_BINARY", "76006100700065002E006A00610072000000AB"));
    ASSERT_TRUE(key.add("RecentDocs\\.jar", "MRUListEx", "REG_BINARY", "00000000FFFFFFFF"));
    ASSERT_TRUE(key.add("UserAssist\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}", "Version", "REG_DWORD", "5"));
    ASSERT_TRUE(key.add("UserAssist\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\Count",
                        rot13("{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}\\Vape Lite\\VapeLite.exe"), "REG_BINARY",
                        "0000000003000000"));
    ASSERT_TRUE(key.add("Store", "C:\\Program Files (x86)\\x    REG_SZ    y\\Nursultan.exe", "REG_BINARY", "53414350"));
    ASSERT_TRUE(key.add("Store", "C:\\Games\\empty.exe", "REG_DWORD", "0"));

    const auto fileNames = [](const names& paths) {
        names out;
        for (const std::string& path : paths) out.push_back(winBase(path));
        return out;
    };
    EXPECT_EQ(recentDocNames(key.listing("RecentDocs")), names{"vape.jar"});
    EXPECT_EQ(fileNames(userAssistPaths(key.listing("UserAssist"))), names{"VapeLite.exe"});
    // Values in the order the registry keeps them (Wine's by name, Windows' as they were added).
    const names store = fileNames(compatStorePaths(key.listing("Store")));
    EXPECT_EQ(std::set<std::string>(store.begin(), store.end()), (std::set<std::string>{"Nursultan.exe", "empty.exe"}));
    EXPECT_EQ(store.size(), 2u);
}

}  // namespace
