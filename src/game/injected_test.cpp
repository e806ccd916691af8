#include "game/injected.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "game/native_libraries.h"
#include "support/native_writer.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

using notes = std::vector<std::string>;

// A folder of its own for one case, outside the temporary folder on Windows (where every path
// would lie in a temporary folder, in which no runtime is one); removed at the end of the scope.
class scratchRoot {
public:
    scratchRoot() {
#ifdef _WIN32
        path_ = fs::temp_directory_path().root_path() / ("velmora-libs-" + std::to_string(std::random_device{}()));
        fs::create_directories(path_);
#else
        path_ = dir_.path();
#endif
    }
    ~scratchRoot() {
#ifdef _WIN32
        std::error_code ec;
        fs::remove_all(path_, ec);
#endif
    }
    scratchRoot(const scratchRoot&) = delete;
    scratchRoot& operator=(const scratchRoot&) = delete;
    std::string str() const { return path_.string(); }

private:
#ifndef _WIN32
    tempDir dir_;
#endif
    fs::path path_;
};

// A machine whose only answer is the module list of one process.
machine modulesOf(std::uint32_t pid, std::vector<std::string> paths, std::vector<std::uint32_t>* asked = nullptr) {
    return {.listModulePaths = [=](std::uint32_t id) {
        if (asked) asked->push_back(id);
        return id == pid ? paths : std::vector<std::string>{};
    }};
}

// What a library file holds in a case: nothing (no file), an empty file, or a DLL with exports.
struct libraryFile {
    enum class kind { none, empty, exports } what = kind::none;
    std::vector<std::string> exports;
};
const libraryFile noFile{};
const libraryFile emptyFile{libraryFile::kind::empty, {}};
libraryFile dll(std::vector<std::string> exports) { return {libraryFile::kind::exports, std::move(exports)}; }

const std::vector<std::string> lwjglExports = {"JNI_OnLoad", "Java_org_lwjgl_system_MemoryUtil_nmemAlloc",
                                               "Java_org_lwjgl_system_JNI_invokePP__JJ"};
const std::vector<std::string> jnaExports = {"JNI_OnLoad", "JNI_OnUnload", "Java_com_sun_jna_Native_open",
                                             "Java_com_sun_jna_Pointer__1getInt"};

struct moduleCase {
    std::string what;
    std::string path;  // below the case's root, Windows-style; "ROOT" stands for the root
    libraryFile file;
    std::string signer;    // the signer the machine reports for the file ("" none)
    std::string note;      // "" nothing; "?" the unknown note; else the note itself
};

// The rule over one library at a time, each laid out under a root of its own folder: the Windows
// folder is ROOT\Windows, Program Files ROOT\Program Files.
class injectedModuleTest : public testing::TestWithParam<moduleCase> {};

TEST_P(injectedModuleTest, judgesALibraryByWhatItIs) {
    const moduleCase& c = GetParam();
    scratchRoot dir;
    const std::string root = dir.str() + "\\";
    const std::string path = root + c.path;
    if (c.file.what == libraryFile::kind::empty) writeFile(path, "");
    if (c.file.what == libraryFile::kind::exports) writeFile(path, peLibrary(c.file.exports));
    libraryContext context;
    context.windows = root + "Windows";
    context.runtimes = {root + "Users\\Ali\\AppData\\Roaming\\.minecraft\\runtime"};
    context.unpackFolders = {root + "Users\\Ali\\Downloads", root + "Users\\Ali\\AppData\\Local\\Temp"};
    context.signerOf = [&](const std::string& file) -> std::optional<std::string> {
        if (file != path || c.signer.empty()) return std::nullopt;
        return c.signer;
    };
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    const auto got = injectedNotes({path}, context);
    if (c.note.empty()) {
        EXPECT_EQ(got, std::nullopt);
    } else if (c.note == "?") {
        EXPECT_EQ(got, notes{"? dll: " + name + "  (" + path + ")"});
    } else {
        EXPECT_EQ(got, notes{c.note});
    }
}

INSTANTIATE_TEST_SUITE_P(
    places, injectedModuleTest,
    testing::Values(
        // The keyword first, wherever the library lies, whatever it holds.
        moduleCase{"keywordInSystem", "Windows\\System32\\vape.dll", noFile, "", "enjekte dll: vape.dll"},
        moduleCase{"keywordInProgramFiles", "Program Files\\Game\\VapeLite-d3d11.dll", emptyFile, "",
                   "enjekte dll: VapeLite-d3d11.dll"},
        moduleCase{"keywordWithLwjglName", "Users\\Ali\\AppData\\Roaming\\.minecraft\\natives\\lwjgl_vape.dll",
                   dll(lwjglExports), "", "enjekte dll: lwjgl_vape.dll"},
        moduleCase{"keywordSigned", "Users\\Ali\\AppData\\Local\\Temp\\Vape.dll", emptyFile, "NVIDIA Corporation",
                   "enjekte dll: Vape.dll"},
        moduleCase{"keywordMacro", "Users\\Ali\\Downloads\\AutoHotkey.dll", emptyFile, "", "enjekte dll: AutoHotkey.dll"},
        moduleCase{"keywordTurkish", "Users\\Ali\\Downloads\\DLL İnjector.dll", emptyFile, "",
                   "enjekte dll: DLL İnjector.dll"},
        moduleCase{"keywordAnyExtension", "Users\\Ali\\Downloads\\vape.dll.bak", emptyFile, "", "enjekte dll: vape.dll.bak"},
        // A client's own JNI library: its exports name its package.
        moduleCase{"clientPackage", "Users\\Ali\\AppData\\Roaming\\.minecraft\\natives\\native.dll",
                   dll({"JNI_OnLoad", "Java_net_ccbluex_liquidbounce_native_Bridge_init"}), "",
                   "enjekte dll: native.dll"},
        moduleCase{"clientPackageUnderLwjgl", "Users\\Ali\\AppData\\Roaming\\.minecraft\\natives\\lwjgl_opt.dll",
                   dll({"Java_org_lwjgl_vape_Hook_init"}), "", "enjekte dll: lwjgl_opt.dll"},
        // Where the player cannot write: nothing without a keyword.
        moduleCase{"system", "Windows\\System32\\hook.dll", noFile, "", ""},
        moduleCase{"driverStore", "Windows\\System32\\DriverStore\\FileRepository\\nv\\nvoglv64.dll", noFile, "", ""},
        moduleCase{"programFiles", "Program Files\\Tool\\hook.dll", noFile, "", ""},
        moduleCase{"programFilesX86", "Program Files (x86)\\Steam\\GameOverlayRenderer64.dll", noFile, "", ""},
        // The Windows folder's own writable folders, every other folder of the user or a drive.
        moduleCase{"windowsTemp", "Windows\\Temp\\hook.dll", emptyFile, "", "?"},
        moduleCase{"windowsTasks", "Windows\\System32\\Tasks\\hook.dll", emptyFile, "", "?"},
        moduleCase{"spoolColor", "Windows\\System32\\spool\\drivers\\color\\hook.dll", emptyFile, "", "?"},
        moduleCase{"gameFolder", "Users\\Ali\\AppData\\Roaming\\.minecraft\\hook.dll", emptyFile, "", "?"},
        moduleCase{"programsOfUser", "Users\\Ali\\AppData\\Local\\Programs\\Tool\\hook.dll", emptyFile, "", "?"},
        moduleCase{"programData", "ProgramData\\hook.dll", emptyFile, "", "?"},
        moduleCase{"driveRoot", "hook.dll", emptyFile, "", "?"},
        moduleCase{"programFilesElsewhere", "Users\\Program Files\\hook.dll", emptyFile, "", "?"},
        moduleCase{"gone", "Users\\Ali\\Desktop\\hook.dll", noFile, "", "?"},
        // Natives of Java libraries, by their export tables, wherever they lie.
        moduleCase{"lwjglInNatives", "Users\\Ali\\AppData\\Roaming\\.minecraft\\bin\\0a1b\\lwjgl.dll", dll(lwjglExports),
                   "", ""},
        moduleCase{"lwjglInTemp", "Users\\Ali\\AppData\\Local\\Temp\\lwjglAli\\3.3.3\\lwjgl.dll", dll(lwjglExports), "", ""},
        moduleCase{"lwjglNameEmpty", "Users\\Ali\\AppData\\Roaming\\.minecraft\\bin\\0a1b\\lwjgl.dll", emptyFile, "", "?"},
        moduleCase{"jnaAnyName", "Users\\Ali\\AppData\\Local\\Temp\\jna--1823\\jna4130.dll", dll(jnaExports), "", ""},
        moduleCase{"discordRpcThroughJna", "Users\\Ali\\AppData\\Local\\Temp\\jna--1823\\jna5521.dll",
                   dll({"Discord_Initialize", "Discord_Shutdown", "Discord_RunCallbacks", "Discord_UpdatePresence"}), "", ""},
        moduleCase{"glfw", "Users\\Ali\\AppData\\Roaming\\.minecraft\\bin\\0a1b\\glfw.dll",
                   dll({"glfwInit", "glfwTerminate", "glfwCreateWindow"}), "", ""},
        moduleCase{"openal", "Users\\Ali\\AppData\\Roaming\\.minecraft\\bin\\0a1b\\OpenAL.dll",
                   dll({"alcOpenDevice", "alGenSources", "EAXSet"}), "", ""},
        moduleCase{"nettyNamedHook", "Users\\Ali\\AppData\\Local\\Temp\\netty_tcnative_windows_x86_648841.dll",
                   dll({"JNI_OnLoad", "JNI_OnLoad_netty_tcnative", "JNI_OnUnload_netty_tcnative"}), "", ""},
        // What is not one library's table: a bare load hook, a foreign export, two libraries mixed.
        moduleCase{"bareOnLoad", "Users\\Ali\\AppData\\Local\\Temp\\native1.dll", dll({"JNI_OnLoad"}), "", "?"},
        moduleCase{"otherNamedHook", "Users\\Ali\\AppData\\Local\\Temp\\native2.dll",
                   dll({"JNI_OnLoad", "JNI_OnLoad_helper"}), "", "?"},
        moduleCase{"lwjglPlusForeign", "Users\\Ali\\AppData\\Roaming\\.minecraft\\bin\\0a1b\\lwjgl.dll",
                   dll({"JNI_OnLoad", "Java_org_lwjgl_system_MemoryUtil_nmemAlloc", "startHook"}), "", "?"},
        moduleCase{"twoLibraries", "Users\\Ali\\AppData\\Local\\Temp\\x.dll",
                   dll({"Java_org_lwjgl_system_MemoryUtil_nmemAlloc", "Java_com_sun_jna_Native_open"}), "", "?"},
        moduleCase{"apiPrefixOnly", "Users\\Ali\\AppData\\Local\\Temp\\alloc.dll", dll({"allocate", "also"}), "", "?"},
        moduleCase{"noExports", "Users\\Ali\\AppData\\Local\\Temp\\x.dll", dll({}), "", "?"},
        // The Java runtime's own names in a runtime, unless it lies in Downloads, the desktop or a
        // temporary folder; the same names elsewhere are nothing.
        moduleCase{"launcherRuntime",
                   "Users\\Ali\\AppData\\Roaming\\.minecraft\\runtime\\java-runtime-gamma\\windows-x64\\java-runtime-gamma\\bin\\zip.dll",
                   noFile, "", ""},
        moduleCase{"runtimeOtherName",
                   "Users\\Ali\\AppData\\Roaming\\.minecraft\\runtime\\java-runtime-gamma\\bin\\hook.dll", emptyFile, "",
                   "?"},
        moduleCase{"runtimeExportsInRuntime",
                   "Users\\Ali\\AppData\\Roaming\\.minecraft\\runtime\\jre-legacy\\bin\\attach.dll",
                   dll({"JNI_OnLoad", "Java_sun_tools_attach_VirtualMachineImpl_openProcess"}), "", ""},
        moduleCase{"runtimeExportsElsewhere", "Users\\Ali\\AppData\\Roaming\\.minecraft\\hook64.dll",
                   dll({"JNI_OnLoad", "Java_java_lang_Hook_install"}), "", "?"},
        moduleCase{"jdkNameElsewhere", "Users\\Ali\\AppData\\Roaming\\.minecraft\\zip.dll", emptyFile, "", "?"},
        // Overlays by a valid signature of their vendor, never by the file beside them.
        moduleCase{"discordSigned",
                   "Users\\Ali\\AppData\\Local\\Discord\\app-1.0.9164\\modules\\discord_hook-1\\discord_hook\\DiscordHook64.dll",
                   emptyFile, "Discord Inc.", ""},
        moduleCase{"discordUnsigned",
                   "Users\\Ali\\AppData\\Local\\Discord\\app-1.0.9164\\modules\\discord_hook-1\\discord_hook\\DiscordHook64.dll",
                   emptyFile, "", "?"},
        moduleCase{"obsHookSigned", "ProgramData\\obs-studio-hook\\graphics-hook64.dll", emptyFile, "OBS Project", ""},
        moduleCase{"steamElsewhereSigned", "Games\\Steam\\GameOverlayRenderer64.dll", emptyFile, "Valve Corp.", ""},
        moduleCase{"defenderSigned", "ProgramData\\Microsoft\\Windows Defender\\Platform\\4.18\\MpOav.dll", emptyFile,
                   "Microsoft Corporation", ""},
        moduleCase{"otherVendor", "ProgramData\\obs-studio-hook\\graphics-hook64.dll", emptyFile, "Velmora Test Vendor", "?"},
        moduleCase{"vendorNameInPath", "Users\\Ali\\NVIDIA Corporation\\hook.dll", emptyFile, "", "?"}),
    [](const testing::TestParamInfo<moduleCase>& info) { return info.param.what; });

// The file beside a library is nothing: an empty obs64.exe, RTSS.exe or steam.exe where the
// overlay's own program lies, a folder named as Discord's.
TEST(injectedDLLsTest, filesBesideALibraryExemptNothing) {
    scratchRoot dir;
    const std::string root = dir.str() + "\\";
    const std::vector<std::pair<std::string, std::string>> layouts = {
        {"obs\\data\\obs-plugins\\win-capture\\graphics-hook64.dll", "obs\\bin\\64bit\\obs64.exe"},
        {"RTSS\\RTSSHooks64.dll", "RTSS\\RTSS.exe"},
        {"Steam\\GameOverlayRenderer64.dll", "Steam\\steam.exe"},
        {"Discord\\modules\\discord_hook\\DiscordHook64.dll", "Discord\\modules\\discord_hook\\index.js"},
    };
    libraryContext context;
    context.windows = root + "Windows";
    for (const auto& [library, beside] : layouts) {
        writeFile(root + library, "");
        writeFile(root + beside, "");
        const std::string path = root + library;
        EXPECT_EQ(injectedNotes({path}, context),
                  notes{"? dll: " + path.substr(path.find_last_of('\\') + 1) + "  (" + path + ")"})
            << library;
    }
}

TEST(injectedDLLsTest, keepsModuleOrderAndAsksForThatProcess) {
    std::vector<std::uint32_t> asked;
    const machine m = modulesOf(9, {"C:\\Users\\Ali\\Desktop\\b.dll", "C:\\Program Files\\Java\\bin\\java.exe",
                                    "C:\\Windows\\System32\\ntdll.dll", "C:\\Users\\Ali\\Downloads\\Jitter Click.dll",
                                    "C:\\Users\\Ali\\Desktop\\a.dll", "C:\\Users\\Ali\\Desktop\\A.DLL"},
                                &asked);
    const notes expected{"? dll: b.dll  (C:\\Users\\Ali\\Desktop\\b.dll)", "enjekte dll: Jitter Click.dll",
                         "? dll: a.dll  (C:\\Users\\Ali\\Desktop\\a.dll)"};
    EXPECT_EQ(injectedDLLs(m, 9), expected);
    EXPECT_EQ(asked, std::vector<std::uint32_t>{9});
    EXPECT_EQ(injectedDLLs(modulesOf(9, {}), 9), std::nullopt);
}

// The game's own runtime is the folder above the "bin" its JVM is loaded from, whatever the
// executable is called; a runtime unpacked into Downloads, the desktop or a temporary folder is none.
TEST(injectedDLLsTest, theGamesRuntimeIsWhereItsJvmIs) {
    struct runtimeCase {
        std::string runtime;  // below the root
        std::string image;    // the process's executable in that runtime
        bool exempt;
    };
    const std::vector<runtimeCase> cases = {
        {"Users\\Kamil\\AppData\\Roaming\\PrismLauncher\\java\\java-runtime-gamma", "javaw.exe", true},
        {"Users\\Kamil\\.jdks\\temurin-17", "java.exe", true},
        {"Users\\Kamil\\AppData\\Roaming\\.minecraft\\runtime\\jre-legacy", "mcjava.exe", true},
        {"Users\\Kamil\\Downloads\\jdk-17.0.9", "javaw.exe", false},
        {"Users\\Kamil\\Desktop\\jre", "javaw.exe", false},
        {"Users\\Kamil\\AppData\\Local\\Temp\\jre", "javaw.exe", false},
    };
    for (const runtimeCase& c : cases) {
        scratchRoot dir;
        const std::string root = dir.str() + "\\";
        const std::string bin = root + c.runtime + "\\bin\\";
        libraryContext context;
        context.windows = root + "Windows";
        context.unpackFolders = {root + "Users\\Kamil\\Downloads", root + "Users\\Kamil\\Desktop",
                                 root + "Users\\Kamil\\AppData\\Local\\Temp"};
        const std::vector<std::string> modules = {bin + c.image, bin + "server\\jvm.dll", bin + "jimage.dll", bin + "zip.dll",
                                                  bin + "VCRUNTIME140.dll", bin + "api-ms-win-core-file-l1-2-0.dll"};
        const auto got = injectedNotes(modules, context);
        // The program itself (a renamed one too) is the game analysis's to judge, not a library.
        if (c.exempt) {
            EXPECT_EQ(got, std::nullopt) << c.runtime;
        } else {
            ASSERT_TRUE(got) << c.runtime;
            EXPECT_EQ(got->size(), modules.size() - 1) << c.runtime;
        }
    }
}

TEST(injectedDLLsTest, contextOfAMachineNamesItsFoldersAndSigner) {
    machine m;
    m.folders = [] {
        scanFolders f;
        f.profile = "C:\\Users\\Ali";
        f.roaming = "C:\\Users\\Ali\\AppData\\Roaming";
        f.local = "C:\\Users\\Ali\\AppData\\Local";
        f.downloads = "D:\\Indirilenler";
        f.desktop = "C:\\Users\\Ali\\Desktop";
        f.windows = "C:\\WINDOWS";
        return f;
    };
    m.signerOf = [](const std::string& file) {
        return file == "x" ? std::optional<std::string>("Discord Inc.") : std::nullopt;
    };
    const libraryContext context = libraryContextOf(m);
    EXPECT_EQ(context.windows, "C:\\WINDOWS");
    EXPECT_NE(std::find(context.unpackFolders.begin(), context.unpackFolders.end(), "D:\\Indirilenler"),
              context.unpackFolders.end());
    ASSERT_TRUE(context.signerOf);
    EXPECT_EQ(context.signerOf("x"), "Discord Inc.");
    // A runtime in the moved Downloads folder is none.
    EXPECT_EQ(injectedNotes({"D:\\Indirilenler\\jre\\bin\\server\\jvm.dll"}, context).value_or(notes{}).size(), 1u);
    // The Windows folder as the system spells it, in any letter case.
    EXPECT_EQ(injectedNotes({"C:\\Windows\\System32\\hook.dll"}, context), std::nullopt);
}

TEST(injectedDLLsTest, safeLibsEachGiveTheirReason) {
    for (const safeLib& row : safeLibs) {
        EXPECT_FALSE(row.name.empty());
        EXPECT_GT(row.reason.size(), 40u) << row.name;
    }
}

// The Linux rule's tables: the system's library folders (the Filesystem Hierarchy Standard's, the
// multiarch and multilib ones, Nix's and Guix's stores, a Flatpak's /app/lib, the snaps' images and
// snapd's driver folder); the preloaded libraries of GameMode, MangoHud, libstrangle, VirtualGL,
// OBS's game capture and jemalloc.
const std::vector<std::string_view> listedSystemLibraryFolders = {
    "/lib/",        "/lib32/",         "/lib64/",           "/libx32/",    "/usr/lib/",   "/usr/lib32/",
    "/usr/lib64/",  "/usr/libx32/",    "/usr/local/lib/",   "/usr/local/lib64/", "/nix/store/", "/gnu/store/",
    "/app/lib/",    "/snap/",          "/var/lib/snapd/lib/",
};
const std::vector<std::string_view> listedKnownPreloads = {
    "libgamemodeauto", "libgamemode", "libmangohud", "libstrangle", "libvglfaker", "libdlfaker", "libobs_glcapture",
    "libjemalloc",
};

template <std::size_t N>
void expectRows(const std::array<std::string_view, N>& table, const std::vector<std::string_view>& listed,
                const char* name) {
    ASSERT_EQ(table.size(), listed.size()) << name;
    for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(table[i], listed[i]) << name << " row " << i;
}

TEST(libraryNotesTest, tablesAreTheListedRows) {
    expectRows(systemLibraryFolders, listedSystemLibraryFolders, "systemLibraryFolders");
    expectRows(knownPreloads, listedKnownPreloads, "knownPreloads");
}

std::optional<std::vector<std::string>> notesOf(const std::string& path, const std::string& preload = "",
                                                const libraryPlaces& places = {}) {
    return libraryNotes({path}, preload, places);
}

std::vector<std::string> unexplained(const std::string& path) {
    return {"? dll: " + path.substr(path.rfind('/') + 1) + "  (" + path + ")"};
}

// A library mapped from a system folder is never noted unless its name holds a keyword; the same
// library elsewhere is.
TEST(libraryNotesTest, everyListedSystemFolderHoldsNoNote) {
    EXPECT_EQ(notesOf("/opt/x/libhook.so"), unexplained("/opt/x/libhook.so"));
    for (std::string_view folder : listedSystemLibraryFolders) {
        EXPECT_EQ(notesOf(std::string(folder) + "x86_64-linux-gnu/libhook.so"), std::nullopt) << folder;
        EXPECT_EQ(notesOf(std::string(folder) + "x86_64-linux-gnu/libvape.so"), notes{"enjekte dll: libvape.so"}) << folder;
        // Only at the start of the path.
        const std::string below = "/opt" + std::string(folder) + "libhook.so";
        EXPECT_EQ(notesOf(below), unexplained(below)) << folder;
    }
}

// A preloaded overlay or tuning library installed in a system folder is not noted; another preloaded
// library from the same folder, or the overlay's name from another folder, is.
TEST(libraryNotesTest, everyListedPreloadIsNoNoteWhereItIsInstalled) {
    const std::string system = "/usr/lib/x86_64-linux-gnu/";
    EXPECT_EQ(notesOf(system + "libhook.so", system + "libhook.so"), unexplained(system + "libhook.so"));
    for (std::string_view library : listedKnownPreloads) {
        const std::string installed = system + std::string(library) + ".so";
        EXPECT_EQ(notesOf(installed, installed), std::nullopt) << library;
        const std::string elsewhere = "/home/ali/.cache/" + std::string(library) + ".so";
        EXPECT_EQ(notesOf(elsewhere, elsewhere), unexplained(elsewhere)) << library;
    }
}

// Natives by their dynamic symbols, wherever they lie; the runtime's own names only in its runtime
// folder; a deleted file's symbols cannot be read.
#ifndef _WIN32
TEST(libraryNotesTest, judgesALibraryByItsSymbols) {
    tempDir dir;
    const std::string home = dir.str() + "/home/ali";
    struct soCase {
        std::string path;  // below home
        libraryFile file;
        bool deleted;
        std::string note;  // "" nothing, "?" unknown, else the note
    };
    const std::vector<soCase> cases = {
        {"/.cache/JNA/temp/jna8812.tmp", dll(jnaExports), false, ""},
        {"/.minecraft/natives/liblwjgl.so", dll(lwjglExports), false, ""},
        {"/.minecraft/natives/liblwjgl.so", emptyFile, false, "?"},
        {"/.minecraft/natives/liblwjgl2.so", dll(lwjglExports), true, "?"},
        {"/tmp/libnetty_transport_native_epoll_x86_645521.so",
         dll({"JNI_OnLoad", "JNI_OnLoad_netty_transport_native_epoll", "JNI_OnUnload_netty_transport_native_epoll"}), false,
         ""},
        {"/.minecraft/natives/libclient.so", dll({"JNI_OnLoad", "Java_meteordevelopment_meteorclient_Native_x"}), false,
         "enjekte dll: libclient.so"},
        {"/.minecraft/libzip.so", emptyFile, false, "?"},
        {"/jdk/lib/libzip.so", emptyFile, false, ""},
        {"/jdk/lib/libhook.so", emptyFile, false, "?"},
    };
    libraryPlaces places;
    places.runtimes = {home + "/jdk"};
    for (const soCase& c : cases) {
        const std::string path = home + c.path;
        if (c.file.what == libraryFile::kind::empty) writeFile(path, "");
        if (c.file.what == libraryFile::kind::exports) writeFile(path, elfLibrary(c.file.exports));
        const auto got = libraryNotes({c.deleted ? path + " (deleted)" : path}, "", places);
        if (c.note.empty()) {
            EXPECT_EQ(got, std::nullopt) << c.path;
        } else if (c.note == "?") {
            EXPECT_EQ(got, unexplained(path)) << c.path;
        } else {
            EXPECT_EQ(got, notes{c.note}) << c.path;
        }
    }
}

#endif

// Steam's overlay on Linux where Steam keeps it, and nowhere else.
TEST(libraryNotesTest, steamsOverlayOnlyInSteamsRuntime) {
    libraryPlaces places;
    places.steam = {"/home/ali/.local/share/Steam"};
    EXPECT_EQ(notesOf("/home/ali/.local/share/Steam/ubuntu12_64/gameoverlayrenderer.so", "", places), std::nullopt);
    EXPECT_EQ(notesOf("/home/ali/.local/share/Steam/gameoverlayrenderer.so", "", places),
              unexplained("/home/ali/.local/share/Steam/gameoverlayrenderer.so"));
    EXPECT_EQ(notesOf("/home/ali/steam/ubuntu12_64/gameoverlayrenderer.so", "", places),
              unexplained("/home/ali/steam/ubuntu12_64/gameoverlayrenderer.so"));
}

// What the export table says of a library.
TEST(nativeLibraryOfTest, namesTheLibraryOfAWholeTable) {
    const std::vector<std::pair<std::vector<std::string>, std::optional<std::string_view>>> cases = {
        {lwjglExports, "LWJGL"},
        {jnaExports, "JNA"},
        {{"JNI_OnLoad", "Java_org_sqlite_core_NativeDB__1open_1utf8", "Java_org_sqlite_core_NativeDB_step"}, "sqlite-jdbc"},
        {{"Java_net_java_games_input_IDirectInputDevice_nPoll"}, "JInput"},
        {{"Java_tv_twitch_Core_initialize"}, "Twitch SDK"},
        {{"av_malloc", "av_free", "avutil_version"}, "FFmpeg"},
        {{"Java_de_maxhenkel_opus4j_OpusEncoder_createEncoder0"}, "maxhenkel natives"},
        {{"DiscordCreate"}, "Discord Game SDK"},
        {{"je_malloc", "je_free"}, "jemalloc"},
        {{"JNI_OnLoad"}, std::nullopt},
        {{}, std::nullopt},
        {{"glfwInit", "alcOpenDevice"}, std::nullopt},
        {{"glfw"}, std::nullopt},
        {{"al"}, std::nullopt},
        {{"JNI_CreateJavaVM", "JVM_GetClassName", "jio_snprintf"}, "Java runtime"},
        {{"JNI_OnLoad", "Java_java_util_zip_CRC32_updateBytes0", "ZIP_Open"}, "Java runtime"},
        {{"DiscordCreateHook"}, std::nullopt},
        // Netty's named hooks by its prefix: io_uring's and the Windows resolver's, which later releases
        // added, as much as epoll's; a hook of another name or a bare "netty" word is no Netty native.
        {{"JNI_OnLoad", "JNI_OnUnload", "JNI_OnLoad_netty_transport_native_io_uring", "JNI_OnUnload_netty_transport_native_io_uring"},
         "Netty"},
        {{"JNI_OnLoad", "JNI_OnLoad_netty_resolver_dns_native_windows"}, "Netty"},
        {{"JNI_OnLoad", "JNI_OnLoad_netty_tcnative_windows_x86_64"}, "Netty"},
        {{"JNI_OnLoad", "JNI_OnLoad_nettyhook"}, std::nullopt},
        {{"JNI_OnLoad", "JNI_OnLoad_netty_tcnative", "Java_net_cheat_Aim_on"}, std::nullopt},
        // OpenAL Soft's own non-standard exports beside the AL API.
        {{"alcOpenDevice", "alGenSources", "alsoft_get_version", "alsoft_set_log_callback"}, "OpenAL Soft"},
        {{"alcOpenDevice", "alsoftware"}, std::nullopt},
        // RNNoise's own library, which earlier voice chat versions bind through JNA.
        {{"rnnoise_create", "rnnoise_destroy", "rnnoise_process_frame", "rnnoise_get_frame_size"}, "RNNoise"},
        // A newer release's methods that no row lists are still the library's package.
        {{"JNI_OnLoad", "Java_org_lwjgl_system_ThreadLocalUtil_getFunctionMissingAbort"}, "LWJGL"},
        // A Linux build's own C helpers beside its entry points, never alone nor in another's table.
        {{"JNI_OnLoad", "Java_com_sun_jna_Native_open", "newJavaPointer", "throwByName", "JNA_callback_init"}, "JNA"},
        {{"Java_net_java_games_input_LinuxEventDevice_nOpen", "throwIOException", "newJObject"}, "JInput"},
        {{"JNI_OnLoad", "throwByName", "newJavaPointer"}, std::nullopt},
        {{"Java_org_lwjgl_system_MemoryUtil_nmemAlloc", "throwByName"}, std::nullopt},
        // VLC's libraries: libvlc's API, libvlccore's prefixes and its few names without one (never
        // those alone), a plugin's entry points under the ABI's suffix (a distribution's 64-bit time_t
        // one too); one foreign name makes none of them.
        {{"libvlc_new", "libvlc_media_player_play"}, "LibVLC"},
        {{"vlc_object_create", "libvlc_InternalInit", "input_Control", "mdate", "VLC_Compiler"}, "LibVLC core"},
        {{"vlc_entry__3_0_0f", "vlc_entry_copyright__3_0_0f", "vlc_entry_license__3_0_0f"}, "LibVLC plugin"},
        {{"vlc_entry__3_0_0ft64", "vlc_entry_copyright__3_0_0ft64", "vlc_entry_license__3_0_0ft64"}, "LibVLC plugin"},
        {{"mdate", "msleep"}, std::nullopt},
        {{"vlc_entry__3_0_0f", "vlc_entry_license__3_0_0f", "startHook"}, std::nullopt},
        {{"libvlc_new", "input_Control", "DllMain_Init"}, std::nullopt},
        // Chromium's: JCEF's JNI methods, CEF's C API with Chromium's hooks beside it (never alone),
        // chrome_elf's listed names only as they are spelt.
        {{"Java_org_cef_CefApp_N_1Startup"}, "JCEF"},
        {{"cef_initialize", "cef_shutdown", "SetCrashKeyValueImpl", "GetHandleVerifier"}, "CEF"},
        {{"GetHandleVerifier", "IsCrashReportingEnabledImpl"}, std::nullopt},
        {{"SetCrashKeyValueImpl"}, std::nullopt},
        {{"SignalChromeElf", "DisableHook", "GetHandleVerifier"}, "chrome_elf"},
        {{"SignalChromeElf", "DisableHookNow"}, std::nullopt},
        {{"SignalChromeElf", "cef_initialize"}, std::nullopt},
        {{"eglGetDisplay", "eglInitialize"}, "ANGLE"},
        {{"glActiveTexture", "glBlitFramebufferANGLE", "EGL_GetDisplay"}, "ANGLE"},
        {{"glActiveTexture", "glowHook"}, std::nullopt},
        // JavaCPP's: its base library's named hooks, a preset's JNI methods and function pointers'
        // callbacks; the hook of another name is none.
        {{"JNI_OnLoad_jnijavacpp", "JNI_OnUnload_jnijavacpp", "Java_org_bytedeco_javacpp_Pointer_allocate"}, "JavaCPP"},
        {{"JNI_OnLoad", "Java_org_bytedeco_ffmpeg_global_avutil_av_1malloc",
          "JavaCPP_org_bytedeco_ffmpeg_avutil_Callback_1Pointer_1int_1String_1Pointer_allocate_callback"},
         "JavaCPP"},
        {{"JNI_OnLoad", "JNI_OnLoad_jnihook"}, std::nullopt},
        {{"JavaCPP_init"}, std::nullopt},
        // FFmpeg's own libraries as its preset ships them: libavfilter's, libavdevice's, libpostproc's API
        // and the private avpriv_ functions beside the public ones.
        {{"avfilter_graph_alloc", "av_buffersink_get_frame", "avpriv_report_missing_feature"}, "FFmpeg"},
        {{"avdevice_register_all", "postproc_version", "pp_postprocess"}, "FFmpeg"},
        {{"avio_open", "avsubtitle_free"}, "FFmpeg"},
        {{"av_malloc", "avfilterhook"}, std::nullopt},
        {{"avsubtitle_free"}, std::nullopt},
    };
    for (const auto& [exports, library] : cases) {
        EXPECT_EQ(nativeLibraryOf(exports), library) << (exports.empty() ? "" : exports.front());
    }
}

TEST(nativeLibraryOfTest, decodesPackagesFromJniNames) {
    EXPECT_EQ(exportedPackages({"Java_org_sqlite_core_NativeDB__1open_1utf8", "Java_org_sqlite_core_DB_x",
                                "Java_my_1pkg_A_b__Ljava_lang_String_2", "Java_Top_method", "JNI_OnLoad",
                                "Java_caf_000e9_A_b"}),
              (std::vector<std::string>{"org/sqlite/core", "my_pkg", "café"}));
}

TEST(nativeLibraryOfTest, jdkNamesOnBothSystems) {
    for (const char* name : {"jvm.dll", "ZIP.DLL", "javaw.exe", "libjvm.so", "libjava.so", "api-ms-win-crt-heap-l1-1-0.dll",
                             "msvcr100.dll", "VCRUNTIME140.dll"})
        EXPECT_TRUE(jdkLibraryName(name)) << name;
    for (const char* name : {"jvm.so", "zipx.dll", "mcjava.exe", "lwjgl.dll", "libhook.so", ".dll", "lib.so"})
        EXPECT_FALSE(jdkLibraryName(name)) << name;
}

}  // namespace
