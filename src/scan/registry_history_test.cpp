#include "scan/registry_history.h"

#include <gtest/gtest.h>

#include "scan/scan_test_support.h"
#include "sys/paths.h"

namespace {

using names = std::vector<std::string>;

TEST(RegistryHistory, KeysAsTheirDocumentationNamesThem) {
    EXPECT_EQ(recentDocsKey, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs");
    EXPECT_EQ(userAssistKey, "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist");
    EXPECT_EQ(compatStoreKey,
              "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Store");
}

TEST(RegistryHistory, ValuesOfTheTypesWithoutWhiteSpace) {
    struct valueCase {
        std::string line;
        std::optional<std::pair<std::string, std::string>> value;  // name and data
    };
    const std::vector<valueCase> cases = {
        {"    0    REG_BINARY    6100000000", {{"0", "6100000000"}}},
        {"    Version    REG_DWORD    0x5", {{"Version", "0x5"}}},
        {"    Stamp    REG_QWORD    0x1da9c2e3f4a5b00", {{"Stamp", "0x1da9c2e3f4a5b00"}}},
        {"    Empty    REG_BINARY", {{"Empty", ""}}},
        {"    Empty    REG_BINARY    ", {{"Empty", ""}}},
        // A name may hold anything, the types and four spaces included: the last type ends it.
        {"    C:\\a    REG_SZ    b\\x.exe    REG_BINARY    00", {{"C:\\a    REG_SZ    b\\x.exe", "00"}}},
        {"    C:\\a    REG_BINARY    b.exe    REG_DWORD    0x1", {{"C:\\a    REG_BINARY    b.exe", "0x1"}}},
        {"        REG_BINARY    00", {{"", "00"}}},
        // Other types, and data that does not fit the type, are not read.
        {"    C:\\x.exe.FriendlyAppName    REG_SZ    Vape", std::nullopt},
        {"    x    REG_DWORD_BIG_ENDIAN    0x1", std::nullopt},
        {"    x    REG_BINARY    0", std::nullopt},
        {"    x    REG_BINARY    0G", std::nullopt},
        {"    x    REG_BINARY    00 11", std::nullopt},
        {"    x    REG_DWORD    5", std::nullopt},
        {"    x    REG_BINARYY    00", std::nullopt},
        {"x    REG_BINARY    00", std::nullopt},
        {"    REG_BINARY    00", std::nullopt},
        {"HKEY_CURRENT_USER\\Software    REG_BINARY    00", std::nullopt},
        {"", std::nullopt},
    };
    for (const valueCase& c : cases) {
        const std::vector<regValue> values = regValues("HKEY_CURRENT_USER\\K\r\n" + c.line + "\r\n");
        ASSERT_EQ(values.size(), c.value ? 1u : 0u) << c.line;
        if (!c.value) continue;
        EXPECT_EQ(values[0].key, "HKEY_CURRENT_USER\\K");
        EXPECT_EQ(values[0].name, c.value->first) << c.line;
        EXPECT_EQ(values[0].data, c.value->second) << c.line;
    }
}

TEST(RegistryHistory, EachValueInTheKeyAboveIt) {
    const std::vector<regValue> values = regValues(
        "\r\nHKEY_CURRENT_USER\\A\r\n    1    REG_BINARY    00\r\n\r\nHKEY_CURRENT_USER\\A\\B\r\n    2    REG_DWORD    0x0\n"
        "    3    REG_SZ    x\r\n    4    REG_BINARY    11");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].key, "HKEY_CURRENT_USER\\A");
    EXPECT_EQ(values[1].key, "HKEY_CURRENT_USER\\A\\B");
    EXPECT_EQ(values[1].name, "2");
    EXPECT_EQ(values[2].key, "HKEY_CURRENT_USER\\A\\B");
    EXPECT_EQ(values[2].data, "11");
}

TEST(RegistryHistory, RecentDocsDataBeginsWithTheName) {
    struct nameCase {
        std::string hex;
        std::optional<std::string> name;
    };
    const std::vector<nameCase> cases = {
        // "vape.jar", its NUL, then what follows (the shortcut's shell item) is not read.
        {"76006100700065002E006A0061007200000014003200", "vape.jar"},
        {"7600610070000000", "vap"},
        {"76006100700000", std::nullopt},                    // a NUL unit cut in half
        {"D6006400650076002E0064006F0063007800000000", "\xC3\x96" "dev.docx"},  // Ö
        {"d6006400650076000000", "\xC3\x96" "dev"},           // lower-case digits
        {"3DD800DE00000000", "\xF0\x9F\x98\x80"},             // a surrogate pair
        {"3DD861000000", "\xEF\xBF\xBD" "a"},                 // an unpaired surrogate
        {"76006100700065", std::nullopt},                     // no whole NUL unit
        {"7600000061", "v"},                                  // what follows the NUL is not read
        {"760061007000", std::nullopt},                       // no NUL unit
        {"00000000", std::nullopt},                           // an empty name
        {"", std::nullopt},
        {"7600 6100 0000", std::nullopt},
        {"76006X0000000000", std::nullopt},
    };
    for (const nameCase& c : cases) EXPECT_EQ(recentDocName(c.hex), c.name) << c.hex;

    std::string longest;
    for (std::size_t i = 0; i < recentDocNameLimit; ++i) longest += "6100";
    ASSERT_TRUE(recentDocName(longest + "0000"));
    EXPECT_EQ(recentDocName(longest + "0000")->size(), recentDocNameLimit);
    EXPECT_EQ(recentDocName(longest + "61000000"), std::nullopt);
}

TEST(RegistryHistory, Rot13OfLettersOnly) {
    EXPECT_EQ(rot13("HRZR_PGYFRFFVBA"), "UEME_CTLSESSION");
    EXPECT_EQ(rot13("{1NP14R77-02R7-4R5Q-O744-2RO1NR5198O7}\\abgrcnq.rkr"),
              "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\notepad.exe");
    EXPECT_EQ(rot13("azAZ09 \xC3\x96!"), "nmNM09 \xC3\x96!");
    EXPECT_EQ(rot13(rot13("Vape Lite.exe")), "Vape Lite.exe");
    EXPECT_EQ(rot13(""), "");
}

// The recorded listings, each name as Windows wrote it.
TEST(RegistryHistory, NamesOfTheRecordedListings) {
    const names recent = {
        "\xC3\x96" "dev_Tarih_9B.docx", "Fizik Laboratuvar Raporu.pdf", "Ekran g\xC3\xB6r\xC3\xBCnt\xC3\xBCs\xC3\xBC 2024-05-02 181530.png",
        "SteamSetup.exe", "DiscordSetup.exe", "ChromeSetup.exe", "MinecraftInstaller.exe", "fabric-installer-1.0.1.jar",
        "sodium-fabric-0.5.8+mc1.20.1.jar", "meteor-client-0.5.8.jar", "options.txt", ".minecraft", "Downloads",
        // the subkeys of the extensions and of folders, in name order
        "\xC3\x96" "dev_Tarih_9B.docx",
        "SteamSetup.exe", "DiscordSetup.exe", "ChromeSetup.exe", "MinecraftInstaller.exe",
        "fabric-installer-1.0.1.jar", "sodium-fabric-0.5.8+mc1.20.1.jar", "meteor-client-0.5.8.jar",
        "Fizik Laboratuvar Raporu.pdf",
        "Ekran g\xC3\xB6r\xC3\xBCnt\xC3\xBCs\xC3\xBC 2024-05-02 181530.png",
        "options.txt",
        ".minecraft", "Downloads",
    };
    EXPECT_EQ(recentDocNames(recorded("reg-recentdocs.txt")), recent);
    const names started = {
        "UEME_CTLSESSION", "UEME_CTLCUACount:ctor", "Microsoft.Windows.Explorer", "WINWORD.EXE", "steam.exe",
        "com.squirrel.Discord.Discord", "Chrome", "MinecraftLauncher.exe", "Microsoft.4297127D64EC6_8wekyb3d8bbwe!Minecraft",
        "MinecraftInstaller.exe", "notepad.exe", "Nursultan.exe",
        "UEME_CTLSESSION", "UEME_CTLCUACount:ctor", "File Explorer.lnk", "Word.lnk", "Discord.lnk", "Google Chrome.lnk",
        "Steam.lnk", "Minecraft Launcher.lnk",
    };
    // The names that the paths end in, the paths' folders aside.
    const auto fileNames = [](const std::vector<std::string>& paths) {
        names out;
        for (const std::string& path : paths) out.push_back(winBase(path));
        return out;
    };
    EXPECT_EQ(fileNames(userAssistPaths(recorded("reg-userassist.txt"))), started);
    const names seen = {
        "steam.exe", "Update.exe", "ChromeSetup.exe", "chrome.exe", "MinecraftInstaller.exe", "Minecraft.exe",
        "WINWORD.EXE", "javaw.exe", "RiseClient-Launcher.exe",
    };
    EXPECT_EQ(fileNames(compatStorePaths(recorded("reg-compat-store.txt"))), seen);
}

// UserAssist names a program in Program Files by that folder's known-folder id: it stands for the
// program in each Program Files folder; any other path for itself.
TEST(RegistryHistory, ProgramFilesKnownFolderIdsStandForEachProgramFilesFolder) {
    const std::vector<std::string> programFiles = {"C:\\Program Files", "C:\\Program Files (x86)"};
    const std::vector<std::string> both = {"C:\\Program Files\\Wolfram Research\\wolfram.exe",
                                           "C:\\Program Files (x86)\\Wolfram Research\\wolfram.exe"};
    EXPECT_EQ(programFilesForms("{6D809377-6AF0-444B-8957-A3773F02200E}\\Wolfram Research\\wolfram.exe", programFiles), both);
    EXPECT_EQ(programFilesForms("{7c5a40ef-a0fb-4bfc-874a-c0f2e0b9fa8e}\\Wolfram Research\\wolfram.exe", programFiles), both);
    EXPECT_EQ(programFilesForms("{F38BF404-1D43-42F2-9305-67DE0B28FC23}\\regedit.exe", programFiles),
              std::vector<std::string>{"{F38BF404-1D43-42F2-9305-67DE0B28FC23}\\regedit.exe"});
    EXPECT_EQ(programFilesForms("C:\\Tools\\wolfram.exe", programFiles), std::vector<std::string>{"C:\\Tools\\wolfram.exe"});
}

TEST(RegistryHistory, OnlyTheItemsAndTheCountedNamesAreRead) {
    // RecentDocs: MRUListEx orders the items and names none.
    EXPECT_EQ(recentDocNames("HKEY_CURRENT_USER\\X\\RecentDocs\r\n    MRUListEx    REG_BINARY    760061000000FFFFFFFF\r\n"
                             "    7    REG_SZ    vape.jar\r\n    3    REG_BINARY    760061000000\r\n"),
              names{"va"});
    // UserAssist: the GUID keys' own values and the Settings key are not programs.
    EXPECT_EQ(userAssistPaths("HKEY_CURRENT_USER\\X\\UserAssist\\{A}\r\n    Irefvba    REG_DWORD    0x5\r\n"
                              "HKEY_CURRENT_USER\\X\\UserAssist\\Settings\r\n    AbYbt    REG_DWORD    0x0\r\n"
                              "HKEY_CURRENT_USER\\X\\UserAssist\\{A}\\Count\r\n    P:\\i\\Incr.rkr    REG_BINARY    00\r\n"),
              names{"C:\\v\\Vape.exe"});
    EXPECT_TRUE(compatStorePaths("ERROR: The system was unable to find the specified registry key or value.\r\n").empty());
}

}  // namespace
