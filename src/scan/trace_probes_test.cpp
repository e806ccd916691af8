#include "scan/trace_probes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "scan/scan_test_support.h"
#include "support/fixture_tools.h"
#if VELMORA_DEEP_CHECKS
#include "support/zip_writer.h"
#endif
#include "sys/files.h"
#include "sys/paths.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using texts = std::vector<std::string>;

// Runs a probe against a fake machine that prints nothing.
texts probe(void (*scan)(const machine&, const emitFn&)) {
    fakeMachine fake;
    findingLog log;
    scan(fake.seam(), log.emitter());
    return log.texts;
}

// The current folder for the scope (the relative paths of scanInstalls are read from it).
class scopedCwd {
public:
    explicit scopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~scopedCwd() {
        std::error_code ec;
        fs::current_path(old_, ec);
    }

private:
    fs::path old_;
};

// A game folder with a mods and a versions folder.
void makeGameFolder(const fs::path& game) {
    writeFile(game / "mods" / "Wurst-Client.jar", "");
    writeFile(game / "mods" / "sodium.jar", "");
    writeFile(game / "mods" / "tools" / "autoclicker-1.2.jar", "");
    writeFile(game / "versions" / "1.20.1" / "1.20.1.json", "");
    writeFile(game / "versions" / "LiquidBounce" / "LiquidBounce.json", "");
    writeFile(game / "versions" / "LiquidBounce" / "natives" / "Baritone.dll", "");
    writeFile(game / "saves" / "vape.txt", "");  // outside mods and versions: not searched
}

const texts gameFindings = {"wurst", "autoclicker", "liquidbounce", "liquidbounce", "baritone"};

TEST(ScanMinecraft, ModsThenVersionsInLiveMode) {
    tempDir dir;
    makeGameFolder(dir.path() / "roaming" / ".minecraft");
    scopedEnv appdata("APPDATA", fromFsPath(dir.path() / "roaming"));
    scopedEnv home("USERPROFILE", fromFsPath(dir.path() / "home"));  // has no game folder
    EXPECT_EQ(probe(scanMinecraft), gameFindings);
}

TEST(ScanMinecraft, SecondGameFolderAndStartFolderNames) {
    tempDir dir;
    writeFile(dir.path() / "home" / ".minecraft" / "mods" / "meteor-client.jar", "");
    scopedEnv appdata("APPDATA", std::nullopt);
    scopedEnv home("USERPROFILE", fromFsPath(dir.path() / "home"));
    EXPECT_EQ(probe(scanMinecraft), (texts{"meteor"}));
}

TEST(ScanMinecraft, TheSameGameFolderTwiceIsWalkedTwice) {
    tempDir dir;
    makeGameFolder(dir.path() / ".minecraft");
    scopedEnv appdata("APPDATA", dir.str());
    scopedEnv home("USERPROFILE", dir.str());
    texts twice = gameFindings;
    twice.insert(twice.end(), gameFindings.begin(), gameFindings.end());
    EXPECT_EQ(probe(scanMinecraft), twice);
}

// Launcher instances: each instance's "minecraft" and ".minecraft" are walked, so an empty decoy of
// one name hides nothing in the other; a folder that is no instance gives nothing.
TEST(ScanMinecraft, EveryInstanceGameFolderIsWalked) {
    tempDir dir;
    const fs::path prism = dir.path() / "PrismLauncher" / "instances", multimc = dir.path() / "multimc" / "instances";
    writeFile(prism / "Fabric 1.20.1" / "minecraft" / "mods" / "Wurst-Client.jar", "");
    fs::create_directories(prism / "Fabric 1.20.1" / ".minecraft" / "mods");
    writeFile(prism / "Fabric 1.20.1" / "mmc-pack.json", "{}");
    writeFile(prism / "_LAUNCHER_TEMP" / "impact.txt", "");
    writeFile(multimc / "1.8.9" / ".minecraft" / "versions" / "Aristois-1.8.9" / "x.json", "");
    fakeMachine fake;
    machine m = fake.seam();
    m.folders = [&] {
        scanFolders f;
        f.instanceRoots = {fromFsPath(prism), fromFsPath(dir.path() / "missing"), fromFsPath(multimc)};
        return f;
    };
    findingLog log;
    scanMinecraft(m, log.emitter());
    EXPECT_EQ(log.texts, (texts{"wurst", "aristois"}));
}

// The instances of every launcher under the known folders, each with a client of its own: every one
// is walked, a Prism instance through its game folder, the others as game folders themselves.
TEST(ScanMinecraft, EveryLaunchersInstancesAreWalked) {
    tempDir dir;
    const fs::path roaming = dir.path() / "AppData" / "Roaming", profile = dir.path(), documents = dir.path() / "Documents";
    writeFile(roaming / "PrismLauncher" / "instances" / "Fabric 1.20.1" / "minecraft" / "mods" / "Wurst-Client.jar", "");
    writeFile(roaming / "ModrinthApp" / "profiles" / "Fabric 1.20.1" / "mods" / "meteor-client-0.5.5.jar", "");
    writeFile(roaming / "ATLauncher" / "instances" / "SkyFactory" / "mods" / "Aristois.jar", "");
    writeFile(roaming / "gdlauncher_next" / "instances" / "pvp" / "versions" / "LiquidBounce" / "LiquidBounce.json", "");
    writeFile(profile / "curseforge" / "minecraft" / "Instances" / "All the Mods 9" / "mods" / "impact-4.9.jar", "");
    writeFile(documents / "Curseforge" / "Minecraft" / "Instances" / "RLCraft" / "mods" / "Sigma-5.0.jar", "");
    // A file where an instance would be, and a profile's other folders, give nothing.
    writeFile(roaming / "ModrinthApp" / "profiles" / "vape.txt", "");
    writeFile(roaming / "ModrinthApp" / "profiles" / "Fabric 1.20.1" / "saves" / "vape" / "level.dat", "");
    scanFolders f;
    f.profile = fromFsPath(profile);
    f.roaming = fromFsPath(roaming);
    addLauncherFolders(f, fromFsPath(documents));
    fakeMachine fake;
    machine m = fake.seam();
    m.folders = [&] { return f; };
    findingLog log;
    scanMinecraft(m, log.emitter());
    EXPECT_EQ(log.texts, (texts{"wurst", "meteor", "aristois", "liquidbounce", "liquidbounce", "impact", "sigma"}));

    const std::vector<launcherInstance> instances = launcherInstances(f);
    ASSERT_EQ(instances.size(), 6u);
    const std::string prism = fromFsPath(roaming / "PrismLauncher" / "instances" / "Fabric 1.20.1");
    EXPECT_EQ(instances[0].folder, prism);
    EXPECT_EQ(instances[0].gameFolders, texts{joinPath({prism, "minecraft"})});
    const std::string modrinth = fromFsPath(roaming / "ModrinthApp" / "profiles" / "Fabric 1.20.1");
    EXPECT_EQ(instances[1].folder, modrinth);
    EXPECT_EQ(instances[1].gameFolders, texts{modrinth});
}

// A home that the environment does not name (the account's own, on Linux) is read like the first.
TEST(TraceProbes, EveryHomeIsRead) {
    tempDir dir;
    const fs::path decoy = dir.path() / "decoy", own = dir.path() / "own";
    fs::create_directories(decoy);
    writeFile(own / ".minecraft" / "mods" / "Wurst-Client.jar", "");
    writeFile(own / "Downloads" / "Vape Lite.AppImage", "");
    writeFile(own / ".local" / "share" / "Trash" / "files" / "nursultan.jar", "");
    fakeMachine fake;
    machine m = fake.seam();
    const auto homeAt = [](const fs::path& home) {
        scanFolders f;
        f.profile = fromFsPath(home);
        f.downloads = fromFsPath(home / "Downloads");
        f.game = fromFsPath(home / ".minecraft");
        f.recycleBins = {fromFsPath(home / ".local" / "share" / "Trash")};
        return f;
    };
    m.folders = [&] {
        scanFolders f = homeAt(decoy);
        f.alsoRead.push_back(homeAt(own));
        return f;
    };
    findingLog minecraft, installs, recycle;
    scanMinecraft(m, minecraft.emitter());
    scanInstalls(m, installs.emitter());
    scanRecycle(m, recycle.emitter());
    EXPECT_EQ(minecraft.texts, (texts{"wurst", "wurst"}));  // its game folder, and the profile's .minecraft
    EXPECT_EQ(installs.texts, (texts{hist("vape lite")}));  // "Vape Lite.AppImage"
    EXPECT_EQ(recycle.texts, (texts{hist("nursultan")}));
}

TEST(ScanMinecraft, LinkLoopIsNamedOnceNotFollowed) {
    tempDir dir;
    const fs::path mods = dir.path() / ".minecraft" / "mods";
    writeFile(mods / "sub" / "kami.jar", "");
    if (!makeFolderLink(mods, mods / "sub" / "vape-loop")) {
        if (underWine()) GTEST_SKIP() << "under Wine: CreateSymbolicLinkW answers success without making a link";
        FAIL() << "folder links cannot be made here";
    }
    scopedEnv appdata("APPDATA", dir.str());
    scopedEnv home("USERPROFILE", std::nullopt);
    EXPECT_EQ(probe(scanMinecraft), (texts{"kami"}));  // the link is a folder: its everyday name is no evidence
}

// The cheap ways of keeping a client out of the walked folders with a link: a mods folder, a game
// folder and a launcher instance that are links to a folder elsewhere (one of them through a chain
// of links) are read where they lead; a loop and a link to the game folder above give nothing.
TEST(ScanMinecraft, LinkedFoldersAreReadWhereTheyLead) {
    tempDir dir;
    const fs::path stash = dir.path() / "D" / "stash";
    writeFile(stash / "mods" / "Wurst-Client.jar", "");
    writeFile(stash / "instance" / "minecraft" / "mods" / "meteor-client.jar", "");
    writeFile(stash / "game" / "versions" / "LiquidBounce" / "LiquidBounce.json", "");
    const fs::path roaming = dir.path() / "roaming", home = dir.path() / "home";
    fs::create_directories(roaming / ".minecraft");
    fs::create_directories(home / ".minecraft");
    const fs::path instances = dir.path() / "PrismLauncher" / "instances";
    fs::create_directories(instances);
    if (!makeFolderLink(stash / "mods", roaming / ".minecraft" / "mods")) {
        if (underWine()) GTEST_SKIP() << "under Wine: CreateSymbolicLinkW answers success without making a link";
        FAIL() << "folder links cannot be made here";
    }
    ASSERT_TRUE(makeFolderLink(stash / "instance", dir.path() / "chain"));
    ASSERT_TRUE(makeFolderLink(dir.path() / "chain", instances / "PvP"));
    ASSERT_TRUE(makeFolderLink(stash / "game", home / "linked-game"));
    ASSERT_TRUE(makeFolderLink(instances / "loop-b", instances / "loop-a"));
    ASSERT_TRUE(makeFolderLink(instances / "loop-a", instances / "loop-b"));
    ASSERT_TRUE(makeFolderLink(home / ".minecraft", home / ".minecraft" / "mods"));
    fakeMachine fake;
    machine m = fake.seam();
    m.folders = [&] {
        scanFolders f;
        f.profile = fromFsPath(home);
        f.game = fromFsPath(home / "linked-game");
        f.alsoRead.push_back(scanFolders{});
        f.alsoRead.back().game = fromFsPath(roaming / ".minecraft");
        f.instanceRoots = {fromFsPath(instances)};
        return f;
    };
    findingLog log;
    scanMinecraft(m, log.emitter());
    EXPECT_EQ(log.texts, (texts{"liquidbounce", "liquidbounce", "wurst", "meteor"}));  // folder and file
}

#ifndef _WIN32
// Permission bits do not make a folder unlistable on Windows; this is a POSIX case.
TEST(ScanMinecraft, UnlistableFolderGivesNothingAndTheWalkGoesOn) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop reads";
    tempDir dir;
    const fs::path mods = dir.path() / ".minecraft" / "mods";
    writeFile(mods / "Impact" / "impact.jar", "");
    writeFile(mods / "Jigsaw.jar", "");
    fs::permissions(mods / "Impact", fs::perms::none);
    scopedEnv appdata("APPDATA", dir.str());
    scopedEnv home("USERPROFILE", std::nullopt);
    EXPECT_EQ(probe(scanMinecraft), (texts{"jigsaw"}));
}
#endif

TEST(ScanInstalls, FiveFoldersOneLevelInHistoryMode) {
    tempDir dir;
    const fs::path home = dir.path() / "home";
    writeFile(home / "Desktop" / "Vape Lite.lnk", "");
    writeFile(home / "Downloads" / "AutoClicker.exe", "");
    writeFile(home / "Downloads" / "Nursultan Loader v2.exe", "");
    writeFile(home / "Downloads" / "Nursultan" / "wurst.jar", "");  // inside a folder: not looked at
    writeFile(home / "flux.txt", "");
    writeFile(dir.path() / "roaming" / "Rise Client" / "config.json", "");
    writeFile(dir.path() / "local" / "Meteor" / "x.txt", "");
    scopedEnv profile("USERPROFILE", fromFsPath(home));
    scopedEnv appdata("APPDATA", fromFsPath(dir.path() / "roaming"));
    scopedEnv local("LOCALAPPDATA", fromFsPath(dir.path() / "local"));
    // Folders named with everyday words ("Nursultan", "Rise Client", "Meteor") are no evidence; the
    // programs' release forms are.
    EXPECT_EQ(probe(scanInstalls), (texts{hist("nursultan"), hist("vape lite")}));
}

// What the player owns is no trace of a client: documents and media, a store game's shortcut, a
// known program's shortcut; a shortcut to anything else still is one.
TEST(ScanInstalls, DocumentsMediaAndStoreShortcutsAreNoTraces) {
    tempDir dir;
    const fs::path home = dir.path() / "home";
    writeFile(home / "Downloads" / "Termodinamik 2 - Entropy.pdf", "");
    writeFile(home / "Downloads" / "Sigma Boy.mp3", "");
    writeFile(home / "Downloads" / "Moment of Inertia.PDF", "");
    writeFile(home / "Desktop" / "Entropy Zero 2.url", "[InternetShortcut]\r\nURL=steam://rungameid/1583720\r\n");
    writeFile(home / "Desktop" / "Genshin Impact.lnk", "L");
    writeFile(home / "Desktop" / "Vape.url", "[InternetShortcut]\r\nURL=https://www.vape.gg/\r\n");
    writeFile(home / "Desktop" / "VapeLite.url", "[InternetShortcut]\r\nURL=https://www.vape.gg/\r\n");
    scopedEnv profile("USERPROFILE", fromFsPath(home));
    scopedEnv appdata("APPDATA", std::nullopt);
    scopedEnv local("LOCALAPPDATA", std::nullopt);
    // A web shortcut is no program: only a client's own name counts in it.
    EXPECT_EQ(probe(scanInstalls), (texts{hist("vapelite")}));
}

#if VELMORA_DEEP_CHECKS
// An archive is what it holds; one that cannot be read as a zip (empty, cut short) is judged by its
// name as a client's release file, never by an everyday word elsewhere in it.
TEST(ScanInstalls, ArchivesByTheirContentsElseByTheirReleaseName) {
    tempDir dir;
    const fs::path downloads = dir.path() / "home" / "Downloads";
    writeFile(downloads / "Wurst-Client-7.35.zip", "");
    writeFile(downloads / "Wurst Rezepte.zip", "");
    writeFile(downloads / "Meteor Client 0.5.8.zip", makeJar({"pack.mcmeta", "assets/minecraft/textures/block/stone.png"}));
    writeFile(downloads / "Sigma Ders Notları.zip",
              makeJar({"com/mentalfrostbyte/jello/Client.class"}));
    scopedEnv profile("USERPROFILE", fromFsPath(dir.path() / "home"));
    scopedEnv appdata("APPDATA", std::nullopt);
    scopedEnv local("LOCALAPPDATA", std::nullopt);
    texts found = probe(scanInstalls);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (texts{hist("sigma"), hist("wurst")}));
}
#endif

TEST(ScanInstalls, WithoutUserprofileDownloadsAndDesktopAreRelative) {
    tempDir dir;
    writeFile(dir.path() / "Downloads" / "Augustus.jar", "");
    writeFile(dir.path() / "Desktop" / "Slinky.lnk", "");
    writeFile(dir.path() / "Entropy.exe", "");  // the empty first folder is skipped, not read as "."
    scopedEnv profile("USERPROFILE", std::nullopt);
    scopedEnv appdata("APPDATA", std::nullopt);
    scopedEnv local("LOCALAPPDATA", std::nullopt);
    scopedCwd cwd(dir.path());
    EXPECT_EQ(probe(scanInstalls), (texts{hist("augustus"), hist("slinky")}));
}

TEST(ScanPrefetch, EntryNamesInHistoryMode) {
    tempDir dir;
    writeFile(dir.path() / "Prefetch" / "VAPE.EXE-1A2B3C4D.pf", "");
    writeFile(dir.path() / "Prefetch" / "AUTOHOTKEY.EXE-5E6F7A8B.pf", "");
    writeFile(dir.path() / "Prefetch" / "NOTEPAD.EXE-0C1D2E3F.pf", "");
    scopedEnv root("SystemRoot", dir.str());
    EXPECT_EQ(probe(scanPrefetch), (texts{hist("vape")}));
}

TEST(ScanPrefetch, MissingFolderGivesNothing) {
    tempDir dir;
    scopedEnv root("SystemRoot", dir.str());
    EXPECT_TRUE(probe(scanPrefetch).empty());
}

// The four queries, each key written out as its source names it.
const texts regQueries = {
    "reg|query|HKCU\\Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MuiCache|/s",
    "reg|query|HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs|/s",
    "reg|query|HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist|/s",
    "reg|query|HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Store|/s",
};
const texts regFixtures = {"reg-muicache.txt", "reg-recentdocs.txt", "reg-userassist.txt", "reg-compat-store.txt"};

std::string regKey(std::size_t i) { return fakeMachine::key("reg", {"query", std::string(registryKeys[i]), "/s"}); }

// The recorded listing without the lines that hold marker.
std::string without(const std::string& listing, const std::string& marker) {
    std::string out;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        end = end == std::string::npos ? listing.size() : end + 1;
        const std::string line = listing.substr(start, end - start);
        if (line.find(marker) == std::string::npos) out += line;
        start = end;
    }
    return out;
}

// The hex digits that reg prints for a name in UTF-16LE (ASCII names only).
std::string utf16Hex(std::string_view name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (char c : name) (hex += digits[(c >> 4) & 15]) += std::string(1, digits[c & 15]) + "00";
    return hex;
}

// Every registry key exists and holds nothing, but key holds the value lines values (UserAssist's
// under a Count subkey, where its names lie).
void holdOnly(fakeMachine& fake, std::size_t key, const std::string& values) {
    for (std::size_t i = 0; i < registryKeys.size(); ++i)
        fake.outputs[regKey(i)] = "\r\nHKEY_CURRENT_USER\\" + std::string(registryKeys[i]).substr(5) + "\r\n\r\n";
    const std::string header = "\r\nHKEY_CURRENT_USER\\" + std::string(registryKeys[key]).substr(5) +
                               (key == 2 ? "\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\Count" : "") + "\r\n";
    fake.outputs[regKey(key)] = header + values + "\r\n";
}

TEST(ScanRegistry, EveryKeyInOrderInHistoryMode) {
    ASSERT_EQ(registryKeys.size(), regQueries.size());
    fakeMachine fake;
    for (std::size_t i = 0; i < registryKeys.size(); ++i) fake.outputs[regKey(i)] = recorded(regFixtures[i]);
    findingLog log;
    scanRegistry(fake.seam(), log.emitter());
    // RecentDocs names the jar twice: in its own list and in that of its extension.
    EXPECT_EQ(log.texts, (texts{hist("liquidbounce"), hist("liquidbounce"), hist("meteor"), hist("meteor"), hist("nursultan"), hist("riseclient")}));
    EXPECT_EQ(fake.calls, regQueries);
}

// Each of the three lists holds ordinary entries (documents, Steam, Discord, Chrome, Word, the
// game's launchers) and one client, found from that list alone; without the client the list gives
// nothing.
TEST(ScanRegistry, AClientKnownOnlyFromOneListIsFound) {
    struct listCase {
        std::size_t key;
        std::string clientMarker;  // in each line that names the client
        texts findings;
    };
    const std::vector<listCase> cases = {
        {1, utf16Hex("meteor-client"), {hist("meteor"), hist("meteor")}},  // its list and its extension's
        {2, rot13("Nursultan.exe"), {hist("nursultan")}},
        {3, "RiseClient", {hist("riseclient")}},
    };
    for (const listCase& c : cases) {
        const std::string listing = recorded(regFixtures[c.key]);
        ASSERT_NE(listing.find(c.clientMarker), std::string::npos) << regFixtures[c.key];
        for (const bool withClient : {true, false}) {
            fakeMachine fake;
            // The other keys exist and hold nothing.
            for (std::size_t i = 0; i < registryKeys.size(); ++i)
                fake.outputs[regKey(i)] = "\r\nHKEY_CURRENT_USER\\" + std::string(registryKeys[i]).substr(5) + "\r\n\r\n";
            fake.outputs[regKey(c.key)] = withClient ? listing : without(listing, c.clientMarker);
            findingLog log;
            scanRegistry(fake.seam(), log.emitter());
            EXPECT_EQ(log.texts, withClient ? c.findings : texts{}) << regFixtures[c.key] << (withClient ? "" : " without the client");
        }
    }
}

// What the lists hold that is no trace of a client: documents and media that the player opened or
// played (their names hold a client's name as a video's or a song's does), and a program's maker in
// MuiCache; beside each, the same list naming a program, which is one.
TEST(ScanRegistry, DocumentsMediaAndMakersAreNoTraces) {
    struct valueCase {
        std::size_t key;
        std::string values;  // the value lines under the key
        texts findings;
    };
    const std::string nul = "0000";
    const std::vector<valueCase> cases = {
        {0, "    C:\\Tools\\Helper.exe.ApplicationCompany    REG_SZ    Wurst Imperium\r\n", {}},
        {0, "    C:\\Tools\\Helper.exe.FriendlyAppName    REG_SZ    Wurst Client\r\n", {hist("wurst")}},
        {1, "    0    REG_BINARY    " + utf16Hex("Wurst Client tutorial.mp4") + nul + "\r\n", {}},
        {1, "    0    REG_BINARY    " + utf16Hex("Meteor Client guide.pdf") + nul + "\r\n", {}},
        {1, "    0    REG_BINARY    " + utf16Hex("wurst-client.jar") + nul + "\r\n", {hist("wurst")}},
        {2, "    " + rot13("C:\\Users\\x\\Music\\Nursultan Remix.mp3") + "    REG_BINARY    00\r\n", {}},
        {2, "    " + rot13("C:\\Users\\x\\Downloads\\Nursultan.exe") + "    REG_BINARY    00\r\n", {hist("nursultan")}},
        {3, "    C:\\Users\\x\\Videos\\LiquidBounce showcase.mkv.crdownload    REG_BINARY    00\r\n", {}},
        {3, "    C:\\Users\\x\\Downloads\\LiquidBounce.exe    REG_BINARY    00\r\n", {hist("liquidbounce")}},
    };
    for (const valueCase& c : cases) {
        fakeMachine fake;
        holdOnly(fake, c.key, c.values);
        findingLog log;
        scanRegistry(fake.seam(), log.emitter());
        EXPECT_EQ(log.texts, c.findings) << c.values;
    }
}

// A program that the history names at the place where it installs, signed by its maker, is a known
// program (Mathematica's command-line kernel "wolfram.exe" is the release form of a client's
// name); the same name elsewhere or without the signature stays a trace. UserAssist names Program
// Files by its known-folder id.
TEST(ScanRegistry, AKnownProgramWhereItInstallsIsNoTrace) {
    const std::string kernel = "C:\\Program Files\\Wolfram Research\\Mathematica\\13.1\\wolfram.exe";
    struct historyCase {
        std::size_t key;
        std::string path;  // as the listing names it
        bool signedByMaker;
        texts findings;
    };
    const std::vector<historyCase> cases = {
        {3, kernel, true, {}},
        {3, kernel, false, {hist("wolfram")}},
        {3, "C:\\Users\\x\\Downloads\\wolfram.exe", true, {hist("wolfram")}},
        {2, "{6D809377-6AF0-444B-8957-A3773F02200E}\\Wolfram Research\\Mathematica\\13.1\\wolfram.exe", true, {}},
        {2, "{6D809377-6AF0-444B-8957-A3773F02200E}\\Games\\wolfram.exe", true, {hist("wolfram")}},
    };
    for (const historyCase& c : cases) {
        fakeMachine fake;
        holdOnly(fake, c.key, "    " + (c.key == 2 ? rot13(c.path) : c.path) + "    REG_BINARY    00\r\n");
        machine m = fake.seam();
        m.folders = [] {
            scanFolders f;
            f.programFiles = {"C:\\Program Files"};
            return f;
        };
        m.signerOf = [&](const std::string& path) -> std::optional<std::string> {
            if (c.signedByMaker && (path == kernel || path.ends_with("\\wolfram.exe"))) return "Wolfram Research, Inc.";
            return std::nullopt;
        };
        findingLog log;
        scanRegistry(m, log.emitter());
        EXPECT_EQ(log.texts, c.findings) << c.path;
    }
}

TEST(ScanRegistry, MissingToolGivesNothing) {
    EXPECT_TRUE(probe(scanRegistry).empty());
}

TEST(ScanRegistry, EveryQueryThatIsBlindedGivesItsSoftFinding) {
    const std::string failed = std::string(toolFailedFinding) + "reg";
    const std::string hung = std::string(toolHungFinding) + "reg";
    const std::string missingKey = "ERROR: The system was unable to find the specified registry key or value.\r\n";
    const runResult answered{"HKEY_CURRENT_USER\\x\r\n", true, false};
    struct blindedCase {
        std::vector<runResult> results;  // one for each key
        bool missingToolBlinds;
        texts findings;
    };
    const std::vector<blindedCase> cases = {
        {{{"", true, false}, answered, answered, answered}, false, {failed}},
        {{{"\r\n", true, false}, {"", true, false}, answered, {" \r\n", true, false}}, false, {failed, failed, failed}},
        {{{}, {missingKey, true, false}, {missingKey, true, false}, {missingKey, true, false}}, true, {failed}},
        {{{}, {}, {}, {}}, false, {}},
        {{{}, {}, {}, {}}, true, {failed, failed, failed, failed}},
        {{{"    C:\\Games\\LiquidBounce.exe    REG_SZ    x\r\n", true, true}, answered, {"", true, true}, answered}, false,
         {hist("liquidbounce"), hung, hung}},
    };
    for (const blindedCase& c : cases) {
        fakeMachine fake;
        for (std::size_t i = 0; i < registryKeys.size(); ++i) fake.results[regKey(i)] = c.results[i];
        fake.missingToolBlinds = c.missingToolBlinds;
        findingLog log;
        scanRegistry(fake.seam(), log.emitter());
        EXPECT_EQ(log.texts, c.findings) << c.results[0].output << "|" << c.results[1].output;
    }
}

// The real tool runner with the fixture tool as reg (on Windows from the tool folder, which Wine
// also starts from the file there): the recorded listings reach the probe whole.
TEST(ScanRegistry, RecordedListingsThroughTheRealRun) {
    fixtureTools tools;
    tools.addTool("reg");
    std::string script;
    const texts marks = {"\\Shell\\MuiCache /s", "\\Explorer\\RecentDocs /s", "\\Explorer\\UserAssist /s",
                         "\\Compatibility Assistant\\Store /s"};
    for (std::size_t i = 0; i < registryKeys.size(); ++i) {
        tools.setFile(regFixtures[i], recorded(regFixtures[i]));
        script += "case " + marks[i] + "\noutfile " + regFixtures[i] + "\n";
    }
    tools.setScript("reg", script);
    fakeMachine fake;
    machine m = fake.seam();
    m.run = [](const std::string& tool, const std::vector<std::string>& args) { return run(tool, args); };
    m.hasRegistry = true;
    m.missingToolBlinds = true;
    findingLog log;
    scanRegistry(m, log.emitter());
    EXPECT_EQ(log.texts, (texts{hist("liquidbounce"), hist("liquidbounce"), hist("meteor"), hist("meteor"), hist("nursultan"), hist("riseclient")}));
    ASSERT_EQ(tools.callsOf("reg").size(), registryKeys.size());
    for (std::size_t i = 0; i < registryKeys.size(); ++i)
        EXPECT_EQ(tools.callsOf("reg")[i].args, (texts{"query", std::string(registryKeys[i]), "/s"}));
}

// The fake machine's folders come from the environment, as on the POSIX build.
TEST(ScanRecycle, FilesOnlyInHistoryMode) {
    tempDir dir;
    const fs::path trash = dir.path() / "Trash";
    writeFile(trash / "files" / "wurst" / "wurst.jar", "");
    writeFile(trash / "files" / "AutoClicker.exe", "");
    fs::create_directories(trash / "files" / "Vape");  // an empty folder: its name is not searched
    scopedEnv data("XDG_DATA_HOME", dir.str());
    EXPECT_EQ(probe(scanRecycle), (texts{hist("wurst")}));
}

TEST(ScanRecycle, NoTrashGivesNothing) {
    tempDir dir;
    scopedEnv data("XDG_DATA_HOME", dir.str());
    EXPECT_TRUE(probe(scanRecycle).empty());
}

TEST(ScanRecycle, EveryRootIsWalked) {
    tempDir dir;
    writeFile(dir.path() / "C" / "$Recycle.Bin" / "S-1-5-21" / "$RORION2.jar", "");  // the bin's own name: a client's name, not a word
    writeFile(dir.path() / "E" / "$Recycle.Bin" / "S-1-5-21" / "Nursultan.exe", "");
    fakeMachine fake;
    machine m = fake.seam();
    m.folders = [&] {
        return scanFolders{.recycleBins = {fromFsPath(dir.path() / "C" / "$Recycle.Bin"),
                                           fromFsPath(dir.path() / "D" / "$Recycle.Bin"),
                                           fromFsPath(dir.path() / "E" / "$Recycle.Bin")}};
    };
    findingLog log;
    scanRecycle(m, log.emitter());
    EXPECT_EQ(log.texts, (texts{hist("orion2"), hist("nursultan")}));
}

}  // namespace
