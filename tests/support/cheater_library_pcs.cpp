// Cheaters' PCs whose client is a library loaded into the game, hidden where a library's name, its
// folder or a file beside it used to exempt it. A library without a client's name or package can
// give only the soft "? dll" note: those PCs are "suspicious", as their reasons say.
#include "support/cheater_pcs.h"
#include "support/native_writer.h"

namespace {

const std::string kamil = R"(C:\Users\Kamil)";
const std::string mc = kamil + R"(\AppData\Roaming\.minecraft)";
const std::string natives = mc + R"(\bin\3b1f8e2a7c9d4e6f0a5b2c8d1e7f3a9b6c4d2e0f)";

// The game process of a PC (the one with libraries listed), with one more library loaded.
void load(honestPc& pc, const std::string& path, const std::string& bytes) {
    for (pcProcess& p : pc.processes) {
        if (p.modules.empty()) continue;
        p.modules.push_back(path);
        break;
    }
    putFile(pc, path, bytes);
}

// What a client's injected library exports: its own entry points, no Java library's.
std::string clientDll() { return peLibrary({"DllMain_Init", "startHook", "stopHook"}); }
std::string unknown(const std::string& path) { return "? dll: " + path.substr(path.find_last_of("\\/") + 1) + "  (" + path + ")"; }

cheaterPc named(const std::string& id, const std::string& setup, const std::string& path, const std::string& why) {
    honestPc pc = basedOn("kamil-student", id, "kamil-student with " + setup);
    load(pc, path, clientDll());
    return {std::move(pc), "cheat", {"enjekte dll: " + path.substr(path.find_last_of('\\') + 1)}, why};
}

cheaterPc unnamed(const std::string& id, const std::string& setup, const std::string& path, const std::string& bytes,
                  const std::string& why) {
    honestPc pc = basedOn("kamil-student", id, "kamil-student with " + setup);
    load(pc, path, bytes);
    return {std::move(pc), "suspicious", {unknown(path)}, why};
}

std::vector<cheaterPc> windowsWays() {
    std::vector<cheaterPc> out;
    // A client's library from the game folder itself, which no place rule looked at.
    out.push_back(named("vape-in-minecraft", "Vape Lite's library loaded from .minecraft", mc + R"(\VapeLite.dll)",
                        "the library's name is the client's, wherever it lies"));
    out.push_back(unnamed("helper-in-minecraft", "a client's library named opengl_helper.dll in .minecraft",
                          mc + R"(\opengl_helper.dll)", clientDll(),
                          "a library from a folder the player writes whose exports are no Java library's; no client's "
                          "name or package in it, so only the soft note"));
    // From the user's own programs folder.
    out.push_back(named("vape-in-local-programs", "Vape's hook from AppData\\Local\\Programs",
                        kamil + R"(\AppData\Local\Programs\Tool\VapeHook.dll)",
                        "the client's name in the library's name, in any folder"));
    // Names that a graphics or LWJGL fragment used to exempt before the keyword.
    out.push_back(named("vapelite-d3d11", "Vape Lite named VapeLite-d3d11.dll in the temporary folder",
                        kamil + R"(\AppData\Local\Temp\VapeLite-d3d11.dll)", "the keyword runs before any other rule"));
    out.push_back(named("lwjgl-vape", "a client named lwjgl_vape.dll among LWJGL's natives", natives + R"(\lwjgl_vape.dll)",
                        "a natives folder exempts no client-named library"));
    // A library under an LWJGL name whose table is LWJGL's and more, or names a client's package.
    out.push_back(unnamed("fake-lwjgl-exports", "a client that exports LWJGL's names beside its own, as lwjgl_opt.dll",
                          natives + R"(\lwjgl_opt.dll)",
                          peLibrary({"JNI_OnLoad", "Java_org_lwjgl_system_MemoryUtil_nmemAlloc", "startHook"}),
                          "its export table is not LWJGL's alone; no client's name in it"));
    {
        honestPc pc = basedOn("kamil-student", "client-jni-package",
                              "kamil-student with LiquidBounce's JNI library under a neutral name in the temporary folder");
        const std::string path = kamil + R"(\AppData\Local\Temp\native-71842.dll)";
        // CCBlueX/LiquidBounce: src/main/java/net/ccbluex/liquidbounce/ (the client's package root).
        load(pc, path, peLibrary({"JNI_OnLoad", "Java_net_ccbluex_liquidbounce_native_Bridge_init"}));
        out.push_back({std::move(pc), "cheat", {"enjekte dll: native-71842.dll"},
                       "its JNI entry points name the client's own package"});
    }
    // A Java runtime unpacked into Downloads: its own names no longer exempt what lies in it.
    out.push_back(unnamed("runtime-in-downloads", "a client named management_agent.dll in a JDK unpacked into Downloads",
                          kamil + R"(\Downloads\jdk-17.0.9\bin\management_agent.dll)", clientDll(),
                          "a runtime in Downloads is anybody's folder, and the file's exports are no runtime's"));
    out.push_back(unnamed("fake-runtime-exports", "a client in .minecraft that exports the Java runtime's names",
                          mc + R"(\hook64.dll)", peLibrary({"JNI_OnLoad", "Java_java_lang_Hook_install"}),
                          "the runtime's own exports count only inside the runtime the game runs from"));
    out.push_back(unnamed("jdk-name-outside-runtime", "a client named zip.dll in .minecraft", mc + R"(\zip.dll)", clientDll(),
                          "a runtime's library name exempts only in a runtime"));
    // Files beside a library that once made it an overlay.
    const std::vector<std::pair<std::string, std::string>> beside = {
        {kamil + R"(\AppData\Roaming\obs\data\obs-plugins\win-capture\graphics-hook64.dll)",
         kamil + R"(\AppData\Roaming\obs\bin\64bit\obs64.exe)"},
        {R"(C:\Games\RTSS\RTSSHooks64.dll)", R"(C:\Games\RTSS\RTSS.exe)"},
        {R"(D:\Steam\GameOverlayRenderer64.dll)", R"(D:\Steam\steam.exe)"},
        {kamil + R"(\AppData\Roaming\tools\modules\discord_hook\DiscordHook64.dll)",
         kamil + R"(\AppData\Roaming\tools\modules\discord_hook\index.js)"},
    };
    const char* ids[] = {"empty-obs64-beside", "empty-rtss-beside", "empty-steam-beside", "discord-hook-folder"};
    for (std::size_t i = 0; i < beside.size(); ++i) {
        cheaterPc c = unnamed(ids[i], "a client's hook under an overlay's name beside an empty file of its program",
                              beside[i].first, clientDll(),
                              "an empty program or a folder's name beside a library proves nothing; the file carries no "
                              "vendor's signature");
        putFile(c.pc, beside[i].second, "");
        out.push_back(std::move(c));
    }
    // Signatures that are no vendor's: a self-made certificate in NVIDIA's name (no trusted root, so
    // the system reports no signer; the real check of such a file is the platform layer's test under
    // Wine), and a valid signature of a vendor that makes no overlay.
    out.push_back(unnamed("self-signed-nvidia", "a hook signed by a self-made \"NVIDIA Corporation\" certificate",
                          kamil + R"(\AppData\Local\NVIDIA\nvhook64.dll)", clientDll(),
                          "a signature no trusted root vouches for is none"));
    {
        cheaterPc c = unnamed("unrelated-signer", "a hook validly signed by a vendor that makes no overlay",
                              R"(C:\ProgramData\obs-studio-hook\graphics-hook64.dll)", clientDll(),
                              "a valid signature counts only for the overlays' and hooks' vendors");
        c.pc.signers.push_back({R"(C:\ProgramData\obs-studio-hook\graphics-hook64.dll)", "Shenzhen Example Technology Co., Ltd."});
        out.push_back(std::move(c));
    }
    // Clients among the natives of video and browser mods, with those natives' tables and one export
    // more: an unlisted one gives the soft note, a client's package the client.
    const std::string vlc = kamil + R"(\AppData\Local\Temp\watermedia\videolan)";
    const std::string cef = mc + R"(\mods\mcef-libraries\windows_amd64)";
    const std::string javacpp = kamil + R"(\.javacpp\cache\ffmpeg-5.1.2-1.5.8-windows-x86_64.jar\org\bytedeco\ffmpeg\windows-x86_64)";
    const std::vector<std::string> plugin = {"vlc_entry__3_0_0f", "vlc_entry_copyright__3_0_0f", "vlc_entry_license__3_0_0f"};
    const std::vector<std::string> chromeElf = {"SignalChromeElf", "GetInstallDetailsPayload", "IsBrowserProcess", "DisableHook"};
    struct extraExport {
        std::string id, setup, path;
        std::vector<std::string> exports;
    };
    const std::vector<extraExport> unlisted = {
        {"vlc-plugin-and-hook", "a client as a VLC plugin in WaterMedia's folder, with a plugin's entry points and its own",
         vlc + R"(\plugins\codec\libhevc_plugin.dll)", plugin},
        {"vlccore-and-hook", "a client as libvlccore.dll with libvlccore's names and its own",
         vlc + R"(\libvlccore.dll)", {"vlc_object_create", "input_Control", "var_AddCallback", "mdate"}},
        {"chrome-elf-and-hook", "a client as chrome_elf.dll in MCEF's folder with chrome_elf's exports and its own",
         cef + R"(\chrome_elf.dll)", chromeElf},
        {"jcef-and-hook", "a client as jcef.dll with JCEF's JNI methods and its own", cef + R"(\jcef.dll)",
         {"Java_org_cef_CefApp_N_1Startup", "Java_org_cef_browser_CefBrowser_1N_N_1LoadURL"}},
    };
    for (const extraExport& e : unlisted) {
        std::vector<std::string> exports = e.exports;
        exports.push_back("startHook");
        out.push_back(unnamed(e.id, e.setup, e.path, peLibrary(exports),
                              "one export that is no part of the library's table makes it no such library; no "
                              "client's name in it"));
    }
    // CCBlueX/LiquidBounce: src/main/java/net/ccbluex/liquidbounce/ (the client's package root).
    const std::vector<extraExport> clientPackage = {
        {"libcef-and-client", "a client as libcef.dll with CEF's C API and a JNI method of the client's package",
         cef + R"(\libcef.dll)", {"cef_initialize", "cef_shutdown", "GetHandleVerifier"}},
        {"javacpp-and-client", "a client as jniavutil.dll in JavaCPP's cache with a preset's exports and the client's package",
         javacpp + R"(\jniavutil.dll)", {"JNI_OnLoad", "Java_org_bytedeco_ffmpeg_global_avutil_av_1malloc"}},
    };
    for (const extraExport& e : clientPackage) {
        honestPc pc = basedOn("kamil-student", e.id, "kamil-student with " + e.setup);
        std::vector<std::string> exports = e.exports;
        exports.push_back("Java_net_ccbluex_liquidbounce_native_Bridge_init");
        load(pc, e.path, peLibrary(exports));
        out.push_back({std::move(pc), "cheat", {"enjekte dll: " + e.path.substr(e.path.find_last_of('\\') + 1)},
                       "its JNI entry points name the client's own package, whatever else it exports"});
    }
    return out;
}

std::vector<cheaterPc> linuxWays() {
    const std::string home = "/home/kamil";
    const std::string instance = home + "/.local/share/PrismLauncher/instances/Fabulously Optimized";
    std::vector<cheaterPc> out;
    {
        honestPc pc = basedOn("kamil-linux", "linux-client-in-natives", "kamil-linux with a client named libvape.so among the natives");
        load(pc, instance + "/natives/libvape.so", elfLibrary({"startHook"}));
        out.push_back({std::move(pc), "cheat", {"enjekte dll: libvape.so"}, "the client's name, in any folder"});
    }
    {
        honestPc pc = basedOn("kamil-linux", "linux-fake-lwjgl-name", "kamil-linux with a client named liblwjgl_util.so in .minecraft");
        const std::string path = instance + "/.minecraft/liblwjgl_util.so";
        load(pc, path, elfLibrary({"startHook", "Java_org_lwjgl_system_MemoryUtil_nmemAlloc"}));
        out.push_back({std::move(pc), "suspicious", {unknown(path)},
                       "an LWJGL name and one LWJGL export do not make LWJGL's table; no client's name in it"});
    }
    {
        honestPc pc = basedOn("kamil-linux", "linux-jdk-name-in-downloads",
                              "kamil-linux with a client named libjava.so in a JDK folder in Downloads, beside the "
                              "runtime the game runs from");
        const std::string path = home + "/Downloads/jdk-17/lib/libjava.so";
        load(pc, path, elfLibrary({"startHook"}));
        out.push_back({std::move(pc), "suspicious", {unknown(path)},
                       "a runtime's library name counts only in the game's runtime, and the file's symbols are no "
                       "runtime's; no client's name in it"});
    }
    {
        honestPc pc = basedOn("kamil-linux", "linux-jcef-and-hook", "kamil-linux with a client as libjcef.so in MCEF's folder");
        const std::string path = home + "/.minecraft/mods/mcef-libraries/linux_amd64/libjcef.so";
        load(pc, path, elfLibrary({"Java_org_cef_CefApp_N_1Startup", "startHook"}));
        out.push_back({std::move(pc), "suspicious", {unknown(path)},
                       "JCEF's table and one export more is no JCEF; no client's name in it"});
    }
    return out;
}

}  // namespace

std::vector<cheaterPc> cheaterLibraryPcs() {
    std::vector<cheaterPc> out = windowsWays();
    for (cheaterPc& c : linuxWays()) out.push_back(std::move(c));
    return out;
}
