#include "game/jar_probes.h"

#include <gtest/gtest.h>

#include "game/arg_files.h"
#include "game/launch_args.h"
#include "scan/jar_contents.h"
#include "scan/scan_test_support.h"
#include "support/zip_writer.h"
#include "sys/files.h"

namespace fs = std::filesystem;

namespace {

using texts = std::set<std::string>;

const std::string wurstJar = makeJar({"net/wurstclient/WurstClient.class"}, "fabric.mod.json", "{\"id\": \"wurst\"}");
const std::string meteorJar = makeJar({"meteordevelopment/meteorclient/MeteorClient.class"});
const std::string sodiumJar = makeJar({"net/caffeinemc/mods/sodium/client/SodiumClientMod.class"}, "fabric.mod.json",
                                      "{\"id\": \"sodium\"}");

// A user whose folders all lie in one temporary tree.
class ScanJars : public ::testing::Test {
protected:
    fs::path at(const std::string& rel) const { return dir.path() / toFsPath(rel); }
    std::string path(const std::string& rel) const { return fromFsPath(at(rel)); }

    texts scan(const std::string& cmdlines) {
        findingLog log;
        scanJars(foldersFromEnvironment(), cmdlines, log.emitter());
        return log.set();
    }

    tempDir dir;
    scopedEnv appdata{"APPDATA", path("roaming")};
    scopedEnv profile{"USERPROFILE", path("home")};
    scopedEnv local{"LOCALAPPDATA", path("local")};
    scopedEnv temp{"TEMP", path("local/Temp")};
    scopedEnv tmp{"TMP", std::nullopt};
    scopedEnv tmpdir{"TMPDIR", std::nullopt};
};

TEST_F(ScanJars, RenamedClientsInTheGameFoldersAreFoundByContent) {
    writeFile(at("roaming/.minecraft/mods/Sodium.jar"), wurstJar);
    writeFile(at("home/.minecraft/versions/1.20.1-opt/OptiFine.JAR"), meteorJar);
    writeFile(at("roaming/.minecraft/mods/lithium.jar"), sodiumJar);
    writeFile(at("roaming/.minecraft/mods/notes.txt"), wurstJar);  // not a jar by name
    EXPECT_EQ(scan(""), (texts{"wurst (jar içeriği: Sodium.jar)", "meteor (jar içeriği: OptiFine.JAR)"}));
}

TEST_F(ScanJars, CleanModsAndBrokenJarsGiveNothing) {
    writeFile(at("roaming/.minecraft/mods/sodium.jar"), sodiumJar);
    writeFile(at("roaming/.minecraft/mods/empty.jar"), "");
    writeFile(at("roaming/.minecraft/mods/truncated.jar"), wurstJar.substr(0, wurstJar.size() / 2));
    writeFile(at("roaming/.minecraft/mods/garbage.jar"), std::string(5000, 'P'));
    fs::create_directories(at("roaming/.minecraft/mods/folder.jar"));
    EXPECT_EQ(scan(""), texts{});
}

TEST_F(ScanJars, TheRunningGamesOwnModsFolderIsInspected) {
    writeFile(at("instances/pvp/mods/fps-boost.jar"), wurstJar);
    const std::string cmdlines = "javaw.exe -Xmx4G net.minecraft.client.main.Main --gameDir \"" + path("instances/pvp") + "\" --width 854";
    EXPECT_EQ(scan(cmdlines), (texts{"wurst (jar içeriği: fps-boost.jar)"}));
}

#ifdef _WIN32
// A game folder named by a device path (here one that reaches a local folder) or on a share is
// never walked, since a share that does not answer would hold the scan; relative names inside it
// are not opened either.
TEST_F(ScanJars, AGameDirOnAShareOrADeviceIsNotWalked) {
    writeFile(at("instances/pvp/mods/fps-boost.jar"), wurstJar);
    writeFile(at("instances/pvp/list.txt"), "mods/fps-boost.jar\n");
    const std::string device = deviceFormOf(at("instances/pvp"));
    ASSERT_FALSE(device.empty()) << "no device path reaches " << path("instances/pvp");
    for (const std::string& gameDir : {device, "//" + device.substr(2), std::string("\\\\host\\share\\x")}) {
        EXPECT_EQ(scan("javaw.exe --gameDir \"" + gameDir + "\" -Dfabric.addMods=@list.txt"), texts{}) << gameDir;
    }
}
#endif

TEST_F(ScanJars, LaunchArgumentJarsAreInspectedAndThoseFromUserFoldersAreMarked) {
    writeFile(at("home/Downloads/agent.jar"), wurstJar);
    writeFile(at("local/Temp/boot.jar"), sodiumJar);
    writeFile(at("home/Desktop/extra/x.jar"), meteorJar);
    writeFile(at("home/Desktop/extra/readme.txt"), "");
    writeFile(at("roaming/.minecraft/agents/inside.jar"), sodiumJar);
    const std::string sep(1, launchPathSeparator);
    const std::string cmdlines = "javaw.exe \"-javaagent:" + path("home/Downloads/agent.jar") + "=x\" -Xbootclasspath/a:" +
                                 path("local/Temp/boot.jar") + " -Dfabric.addMods=" + path("home/Desktop/extra") + sep +
                                 "agents/inside.jar net.minecraft.client.main.Main";
    EXPECT_EQ(scan(cmdlines), (texts{
                                  "wurst (jar içeriği: agent.jar)",
                                  "meteor (jar içeriği: x.jar)",
                                  "~oyuna dışarıdan eklenmiş: agent.jar",
                                  "~oyuna dışarıdan eklenmiş: boot.jar",
                                  "~oyuna dışarıdan eklenmiş: x.jar",
                              }));
}

TEST_F(ScanJars, AJarOfTheGameFolderInsideAUserFolderIsNotMarked) {
    // A game folder kept in Downloads: its own jars were not added from outside.
    writeFile(at("home/Downloads/mc/mods/sodium.jar"), sodiumJar);
    const std::string cmdlines = "javaw.exe -javaagent:" + path("home/Downloads/mc/mods/sodium.jar") + " Main --gameDir " +
                                 path("home/Downloads/mc");
    EXPECT_EQ(scan(cmdlines), texts{});
}

#ifndef _WIN32
// user-dirs.dirs names the home itself for a folder that was missing: the home is not outside the
// game, its Downloads still is.
TEST_F(ScanJars, ADesktopThatIsTheHomeFolderDoesNotMakeTheHomeOutside) {
    const std::string home = path("home");
    writeFile(at("home/.local/share/PrismLauncher/libraries/agent.jar"), sodiumJar);
    writeFile(at("home/Downloads/boot.jar"), sodiumJar);
    scanFolders folders = homeFolders(home, "", "", "XDG_DESKTOP_DIR=\"$HOME\"\n");
    ASSERT_EQ(folders.desktop, home);
    folders.temp.clear();  // this test's tree lies in /tmp
    findingLog log;
    scanJars(folders,
             "java -javaagent:" + home + "/.local/share/PrismLauncher/libraries/agent.jar -Xbootclasspath/a:" + home +
                 "/Downloads/boot.jar org.prismlauncher.EntryPoint",
             log.emitter());
    EXPECT_EQ(log.set(), texts{"~oyuna dışarıdan eklenmiş: boot.jar"});
}
#endif

#ifndef _WIN32
// A mods folder, a game folder or an instance that is a link (here a symbolic link; Windows reads
// its junctions and links the same way) is inspected where it leads; a link loop and a link to the
// game folder above give nothing and end.
TEST_F(ScanJars, LinkedModsFoldersAndInstancesAreInspectedWhereTheyLead) {
    writeFile(at("stash/mods/Sodium.jar"), wurstJar);
    writeFile(at("stash/pvp/mods/fps-boost.jar"), meteorJar);
    fs::create_directories(at("roaming/.minecraft"));
    fs::create_directories(at("home/.minecraft"));
    fs::create_directories(at("instances"));
    fs::create_directory_symlink(at("stash/mods"), at("roaming/.minecraft/mods"));
    fs::create_directory_symlink(at("stash/pvp"), at("link-1"));
    fs::create_directory_symlink(at("link-1"), at("instances/pvp"));
    fs::create_directory_symlink(at("home/.minecraft"), at("home/.minecraft/mods"));
    fs::create_directory_symlink(at("loop-b"), at("loop-a"));
    fs::create_directory_symlink(at("loop-a"), at("loop-b"));
    findingLog log;
    scanJars(foldersFromEnvironment(), "", log.emitter(), {path("instances/pvp"), path("loop-a")});
    EXPECT_EQ(log.set(), (texts{"wurst (jar içeriği: Sodium.jar)", "meteor (jar içeriği: fps-boost.jar)"}));
}

// A launch path that passes a link and then "..": the system follows the link before it takes the
// "..", so the jar that the game loads lies beside the link's target, not in the mods folder.
TEST_F(ScanJars, ADotDotAfterALinkIsTakenWhereTheLinkLeads) {
    writeFile(at("elsewhere/client.jar"), wurstJar);
    writeFile(at("instances/pvp/mods/client.jar"), sodiumJar);  // what the text alone names
    fs::create_directories(at("elsewhere/deep"));
    fs::create_directory_symlink(at("elsewhere/deep"), at("instances/pvp/mods/link"));
    const std::string cmdlines = "java -cp mods/link/../client.jar net.minecraft.client.main.Main --gameDir \"" +
                                 path("instances/pvp") + "\"";
    EXPECT_EQ(scan(cmdlines), (texts{"wurst (jar içeriği: client.jar)"}));
}
#endif

TEST_F(ScanJars, AModListFileNamesItsJarsOneALine) {
    writeFile(at("home/Downloads/a.jar"), wurstJar);
    writeFile(at("roaming/.minecraft/b.jar"), meteorJar);
    const std::string sep(1, launchPathSeparator);
    writeFile(at("home/Downloads/list.txt"), path("home/Downloads/a.jar") + "\r\n\n  b.jar" + sep + "@nested.txt\n");
    const std::string cmdlines = "javaw.exe -Dfabric.addMods=@" + path("home/Downloads/list.txt") + " Main";
    EXPECT_EQ(scan(cmdlines), (texts{
                                  "wurst (jar içeriği: a.jar)",
                                  "meteor (jar içeriği: b.jar)",
                                  "~oyuna dışarıdan eklenmiş: a.jar",
                              }));
}

// The cheap ways to hide a client inside what looks like an honest mod: carried by a legitimate jar
// (Fabric's and Forge's folders), declared only in NeoForge's metadata, or listed after 16 MiB of
// central directory.
TEST_F(ScanJars, ClientsHiddenInsideLegitimateLookingJarsAreFound) {
    const std::string fabricApi = makeZip({{"net/fabricmc/fabric/api/event/Event.class", "\xCA\xFE\xBA\xBE", true},
                                           {"fabric.mod.json", "{\"id\": \"fabric-api\"}", true},
                                           {"META-INF/jars/fabric-api-base-0.4.31.jar", wurstJar, true}});
    const std::string create = makeZip({{"com/simibubi/create/Create.class", "\xCA\xFE\xBA\xBE", true},
                                        {"META-INF/mods.toml", "[[mods]]\nmodId=\"create\"\n", true},
                                        {"META-INF/jarjar/flywheel-forge-1.20.1-0.6.10.jar", meteorJar, false}});
    const std::string neoforge = makeJar({"com/example/render/A.class"}, "META-INF/neoforge.mods.toml",
                                         "modLoader=\"javafml\"\n[[mods]]\nmodId=\"liquidbounce\"\n");
    std::vector<zipFileEntry> padded;
    for (int i = 0; i < 18000; ++i) padded.push_back({"assets/pad/" + std::to_string(i) + "/" + std::string(990, 'p'), "", false});
    padded.push_back({"me/zeroeightsix/kami/KamiMod.class", "\xCA\xFE\xBA\xBE", false});
    writeFile(at("roaming/.minecraft/mods/fabric-api-0.92.2+1.20.1.jar"), fabricApi);
    writeFile(at("roaming/.minecraft/mods/create-1.20.1-0.5.1.f.jar"), create);
    writeFile(at("roaming/.minecraft/mods/sodium-neoforge-0.6.0.jar"), neoforge);
    writeFile(at("roaming/.minecraft/mods/resourcepack-textures.jar"), makeZip(padded));
    EXPECT_EQ(scan(""), (texts{
                            "wurst (jar içeriği: fabric-api-0.92.2+1.20.1.jar)",
                            "meteor (jar içeriği: create-1.20.1-0.5.1.f.jar)",
                            "liquidbounce (jar içeriği: sodium-neoforge-0.6.0.jar)",
                            "kami (jar içeriği: resourcepack-textures.jar)",
                        }));
}

// The look in its two halves: the installed game's jars first, then the launch's, which leaves out
// what the first half read (here the class path names the same mod again).
TEST_F(ScanJars, TheLaunchHalfLeavesOutTheInstalledGamesJars) {
    writeFile(at("roaming/.minecraft/mods/Sodium.jar"), wurstJar);
    writeFile(at("home/Downloads/agent.jar"), meteorJar);
    const std::string cmdlines = "javaw.exe \"-javaagent:" + path("home/Downloads/agent.jar") + "\" -cp " +
                                 path("roaming/.minecraft/mods/Sodium.jar") + " net.minecraft.client.main.Main";
    findingLog installed;
    const installedJarKeys inspected = scanInstalledJars(foldersFromEnvironment(), installed.emitter());
    EXPECT_EQ(installed.set(), texts{"wurst (jar içeriği: Sodium.jar)"});
    EXPECT_EQ(inspected.read.size(), 1u);
    EXPECT_EQ(inspected.unread.size(), 0u);
    findingLog launch;
    scanLaunchJars(foldersFromEnvironment(), cmdlines, launch.emitter(), {}, inspected);
    EXPECT_EQ(launch.set(), (texts{"meteor (jar içeriği: agent.jar)", "~oyuna dışarıdan eklenmiş: agent.jar"}));
    findingLog alone;
    scanLaunchJars(foldersFromEnvironment(), cmdlines, alone.emitter(), {}, {});
    EXPECT_EQ(alone.set(), (texts{"meteor (jar içeriği: agent.jar)", "~oyuna dışarıdan eklenmiş: agent.jar",
                                  "wurst (jar içeriği: Sodium.jar)"}));
    // A jar that the first half's limit met is the launch's to read, after the launch's own jars:
    // a game folder crowded with decoys neither hides the client in it nor delays the agent.
    findingLog cut;
    const installedJarKeys unread = scanInstalledJars(foldersFromEnvironment(), cut.emitter(), std::chrono::milliseconds(0));
    EXPECT_EQ(cut.set(), texts{});
    EXPECT_EQ(unread.read.size(), 0u);
    EXPECT_EQ(unread.unread.size(), 1u);
    findingLog after;
    scanLaunchJars(foldersFromEnvironment(), cmdlines, after.emitter(), {path("roaming/.minecraft")}, unread);
    const std::vector<std::string> inOrder = {"~oyuna dışarıdan eklenmiş: agent.jar", "meteor (jar içeriği: agent.jar)",
                                              "wurst (jar içeriği: Sodium.jar)"};
    EXPECT_EQ(after.texts, inOrder);
}

// Jars are read side by side: every client among many clean mods is found, each by its own jar.
TEST_F(ScanJars, EveryClientAmongManyModsIsFound) {
    texts expected;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "mod-" + std::to_string(i) + ".jar";
        const bool client = i % 15 == 7;
        writeFile(at("roaming/.minecraft/mods/" + name), client ? wurstJar : sodiumJar);
        if (client) expected.insert("wurst (jar içeriği: " + name + ")");
    }
    EXPECT_EQ(scan(""), expected);
}

// The look ends at its time limit: with none left, no jar is opened.
TEST_F(ScanJars, NoTimeLeftOpensNoJar) {
    writeFile(at("roaming/.minecraft/mods/Sodium.jar"), wurstJar);
    findingLog log;
    scanJars(foldersFromEnvironment(), "", log.emitter(), {}, std::chrono::milliseconds(0));
    EXPECT_EQ(log.set(), texts{});
    findingLog again;
    scanJars(foldersFromEnvironment(), "", again.emitter(), {}, std::chrono::hours(1));
    EXPECT_EQ(again.set(), texts{"wurst (jar içeriği: Sodium.jar)"});
}

// A path as an argument file writes it: in quotes, each backslash doubled.
std::string inArgFile(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return quoted + "\"";
}

// Some launchers start the game with "@FILE" and delete the file once Java has read it: what a file
// names is read as if it stood on the command line, and a file that is gone gives nothing.
TEST_F(ScanJars, JarsNamedOnlyInJavasArgumentFilesAreInspected) {
    writeFile(at("home/Downloads/helper.jar"), wurstJar);
    writeFile(at("local/Temp/launch-args.txt"),
              "# arguments\n-Xmx4G\n" + inArgFile("-javaagent:" + path("home/Downloads/helper.jar")) + "\n-cp libs.jar\n");
    writeFile(at("roaming/.minecraft/extra/meteor.jar"), meteorJar);
    writeFile(at("roaming/.minecraft/jvm.txt"), "-Xss2M -Dfabric.addMods=extra/meteor.jar\n");
    writeFile(at("instances/pvp/mods/fps.jar"), wurstJar);
    writeFile(at("instances/pvp/game-args.txt"), "--gameDir " + inArgFile(path("instances/pvp")) + "\n");
    const std::string cmdlines = "javaw.exe \"@" + path("local/Temp/launch-args.txt") + "\" -XX:VMOptionsFile=jvm.txt \"@" +
                                 path("local/Temp/deleted.txt") + "\" net.minecraft.client.main.Main";
    const std::string gameDirInAFile = "javaw.exe \"@" + path("instances/pvp/game-args.txt") + "\" net.minecraft.client.main.Main";
    EXPECT_EQ(scan(cmdlines), (texts{
                                  "wurst (jar içeriği: helper.jar)",
                                  "~oyuna dışarıdan eklenmiş: helper.jar",
                                  "meteor (jar içeriği: meteor.jar)",
                              }));
    EXPECT_EQ(scan(gameDirInAFile), (texts{"wurst (jar içeriği: fps.jar)"}));
    // Without the argument files nothing of theirs is seen.
    for (const char* file : {"local/Temp/launch-args.txt", "roaming/.minecraft/jvm.txt", "instances/pvp/game-args.txt"})
        fs::remove(at(file));
    EXPECT_EQ(scan(cmdlines), texts{});
    EXPECT_EQ(scan(gameDirInAFile), texts{});
}

TEST_F(ScanJars, NamedJarsThatAreMissingAreStillMarkedButGiveNoContents) {
    const std::string cmdlines = "javaw.exe -javaagent:" + path("home/Downloads/gone.jar") + " Main";
    EXPECT_EQ(scan(cmdlines), (texts{"~oyuna dışarıdan eklenmiş: gone.jar"}));
}

}  // namespace

namespace {

// Every place from which the launch brings code: each is opened and judged by its contents,
// whatever the file is called and at whatever depth the loader finds it.
TEST_F(ScanJars, EveryJarThatTheLaunchBringsIsOpened) {
    const std::string game = path("roaming/.minecraft");
    struct example {
        const char* what;
        std::string file;     // where the client lies
        std::string cmdline;  // the launch that brings it
    };
    const std::vector<example> examples = {
        {"a folder that replaces Fabric's mods folder, below it", "elsewhere/mods/deep/sodium.jar",
         "java -Dfabric.modsFolder=" + path("elsewhere/mods") + " -cp x net.fabricmc.loader.impl.launch.knot.KnotClient"},
        {"a folder two levels below one of Fabric's added mods", "added/a/b/lithium.jar",
         "java -Dfabric.addMods=" + path("added") + " net.fabricmc.loader.impl.launch.knot.KnotClient"},
        {"Quilt's mods folder", "q/mods/x.jar", "java -Dloader.modsDir=" + path("q/mods") + " Main"},
        {"a client on the class path", "libs/guava-32.jar", "java -cp " + path("libs/guava-32.jar") + " Main"},
        {"the game jar that a loader is pointed at", "g/client.jar", "java -Dfabric.gameJarPath=" + path("g/client.jar") + " Main"},
        {"the version's jar", "roaming/.minecraft/versions/1.8.9-pvp/1.8.9-pvp.jar",
         "javaw.exe -cp x net.minecraft.client.main.Main --version 1.8.9-pvp --gameDir " + game},
        {"the version's jar in the launcher's folder above its assets", "launcher/versions/v/v.jar",
         "javaw.exe net.minecraft.client.main.Main --version v --gameDir " + path("inst") + " --assetsDir " +
             path("launcher/assets")},
        {"a zip in an old Forge game's mods", "roaming/.minecraft/mods/OptiFine_1.8.9.zip",
         "java net.minecraft.launchwrapper.Launch --tweakClass net.minecraftforge.fml.common.launcher.FMLTweaker"},
        {"a jar that the launcher disabled", "roaming/.minecraft/mods/FluxNetworks-7.2.1.15.jar.disabled", ""},
        {"legacy FML's --mods", "roaming/.minecraft/extra/a.jar",
         "java net.minecraft.launchwrapper.Launch --mods extra/a.jar --gameDir " + game},
        {"a LiteLoader mods folder", "ll/deep/x.litemod.jar", "java Main --modRepo " + path("ll")},
        {"FML's development folders", "dev/classes.jar", "java -Dfml.modFolders=m%%" + path("dev/classes.jar") + " Main"},
    };
    for (const example& e : examples) {
        fs::remove_all(dir.path());
        writeFile(at(e.file), wurstJar);
        const std::string name = fs::path(e.file).filename().string();
        EXPECT_EQ(scan(e.cmdline), texts{"wurst (jar içeriği: " + name + ")"}) << e.what;
    }
}

}  // namespace
