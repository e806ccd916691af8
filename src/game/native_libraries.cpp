#include "game/native_libraries.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/unicode.h"

// Each row's prefixes are what its public sources declare: a JNI library's entry points are
// "Java_" + its classes' package and name (the Java `native` declarations of that package), a C
// library's are its public header's functions.
const std::vector<javaNative> javaNatives{
    // LWJGL 3 (LWJGL/lwjgl3: modules/lwjgl/*/src/generated/c/org_lwjgl_*.c; JNI_OnLoad in
    // modules/lwjgl/core/src/main/c/common_tools.c) and LWJGL 2 (LWJGL/lwjgl: src/native/windows/
    // org_lwjgl_opengl_WindowsDisplay.c and the other org_lwjgl_* files). LWJGL 3.4's core also exports
    // empty functions for its benchmarks (common_tools.c: org_lwjgl_system_noop, _noop_params and
    // noop_params0 to noop_params5).
    {"LWJGL", {"Java_org_lwjgl_", "org_lwjgl_system_noop", "noop_params"}, {}},
    // GLFW as LWJGL 3 ships it (glfw/glfw: include/GLFW/glfw3.h, every GLFWAPI function "glfw…").
    {"GLFW", {"glfw"}, {}},
    // OpenAL Soft, LWJGL 3's openal.dll and LWJGL 2's OpenAL64.dll (kcat/openal-soft: include/AL/al.h,
    // alc.h, alext.h, efx.h; the EAX entry points of al/eax/api.cpp; its own non-standard exports
    // alsoft_get_version and alsoft_set_log_callback, alc/inprogext.h and alc/export_list.h).
    {"OpenAL Soft", {"al", "alc", "EAX", "alsoft_"}, {}},
    // jemalloc as LWJGL 3 builds it, with the "je_" prefix (jemalloc/jemalloc: configure's
    // --with-jemalloc-prefix; LWJGL/lwjgl3-build's jemalloc job).
    {"jemalloc", {"je_"}, {}},
    // JNA's jnidispatch (java-native-access/jna: native/dispatch.c, Java_com_sun_jna_Native_*), which
    // JNA unpacks as %TEMP%\jna-NNN\jnaNNN.dll and ~/.cache/JNA/temp/jnaNNN.tmp (src/com/sun/jna/
    // Native.java, getTempDir and extractFromResourcePath).
    // Its Linux build exports the non-static functions of native/dispatch.c and callback.c as well
    // (Debian's libjna-jni 5.13.0 libjnidispatch.so, nm -D).
    {"JNA",
     {"Java_com_sun_jna_"},
     {},
     {"JNA_callback_dispose", "JNA_callback_init", "JNA_detach", "JNA_get_last_error", "JNA_set_last_error",
      "create_callback", "encodingString", "extract_value", "ffi_error", "fileEncoding", "free_callback", "fromNative",
      "fromNativeCallbackParam", "getCallbackAddress", "getIntegerTypeValue", "getNativeAddress", "getNativeString",
      "getNativeType", "getNativeTypeMapped", "getPointerTypeAddress", "getStructureAddress", "get_conversion_flag",
      "get_ffi_return_type", "get_ffi_type", "get_java_type", "get_java_type_from_ffi_type", "initializeThread",
      "is_protected", "newCStringUTF8", "newJavaCallback", "newJavaPointer", "newJavaString", "newJavaStructure",
      "newJavaWString", "new_object", "throwByName", "toNative", "writeStructure"}},
    // sqlite-jdbc (xerial/sqlite-jdbc: src/main/java/org/sqlite/core/NativeDB.java, src/main/ext/
    // NativeDB.c), unpacked as sqlite-VERSION-UUID-sqlitejdbc.dll into java.io.tmpdir
    // (src/main/java/org/sqlite/SQLiteJDBCLoader.java); Distant Horizons loads it.
    {"sqlite-jdbc", {"Java_org_sqlite_", "sqlite3_"}, {}},
    // Netty's natives register their methods themselves and export only the JNI hooks, the named ones
    // JNI_OnLoad_netty_<library> (netty/netty: transport-native-epoll/src/main/c/netty_epoll_native.c,
    // transport-native-kqueue/src/main/c/netty_kqueue_native.c, transport-native-io_uring/src/main/c/
    // netty_io_uring_native.c, resolver-dns-native-macos and resolver-dns-native-windows; netty/netty-tcnative:
    // openssl-dynamic/src/main/c/jnilib.c; netty/netty-incubator-codec-quic: src/main/c/netty_quic_quiche.c),
    // unpacked by common/src/main/java/io/netty/util/internal/NativeLibraryLoader.java into the temporary
    // folder. The hook is taken by Netty's prefix, not a list of its libraries, as each release adds some.
    {"Netty", {"Java_io_netty_", "quiche_"}, {"netty"}},
    // JInput, LWJGL 2's controllers (jinput/jinput: plugins/windows/src/main/native/*.c,
    // Java_net_java_games_input_*; jinput-dx8_64.dll, jinput-raw_64.dll, libjinput-linux64.so).
    // Its Linux build also exports plugins/common/src/native/util.c's helpers.
    {"JInput",
     {"Java_net_java_games_input_"},
     {},
     {"newJObject", "printfJava", "throwIOException", "throwRuntimeException"}},
    // The Twitch SDK of 1.8.9 (tv.twitch:twitch-platform natives, whose Java classes are tv.twitch.*)
    // and the FFmpeg and LAME builds it binds (avutil-ttv-51.dll, swresample-ttv-0.dll,
    // libmp3lame-ttv.dll: FFmpeg's libavutil/*.h "av_" and libswresample/swresample.h "swr_"; LAME's
    // include/lame.h "lame_", "hip_", "id3tag_").
    // FFmpeg's own libraries, as JavaCPP's FFmpeg preset ships them too, also export their libraries'
    // private "avpriv_" functions, libavformat's I/O "avio_", libavfilter's, libavdevice's and
    // libpostproc's API and libavcodec's avsubtitle_free (Debian bookworm's libavutil57, libavcodec59,
    // libavformat59, libavfilter8, libavdevice59, libpostproc56, libswscale6 and libswresample4 5.1.9,
    // nm -D).
    {"Twitch SDK", {"Java_tv_twitch_"}, {}},
    {"FFmpeg",
     {"av_", "avutil_", "swr_", "swresample_", "avcodec_", "avformat_", "sws_", "swscale_", "avpriv_", "avio_",
      "avfilter_", "avdevice_", "postproc_", "pp_"},
     {},
     {"avsubtitle_free"}},
    {"LAME", {"lame_", "hip_", "id3tag_", "get_lame_", "get_psy_version"}, {}},
    // Discord's presence library and its Game SDK, loaded by mods through JNA (discord/discord-rpc:
    // include/discord_rpc.h, Discord_*; the Game SDK's c/discord_game_sdk.h, DiscordCreate).
    {"Discord RPC", {"Discord_"}, {}},
    {"Discord Game SDK", {"DiscordCreate"}, {}},
    // Simple Voice Chat's codecs and noise filter (henkelmax/opus4j, henkelmax/rnnoise4j,
    // henkelmax/lame4j, henkelmax/speex4j: de.maxhenkel.* classes with native methods) and the Opus
    // library itself (xiph/opus: include/opus.h, "opus_").
    {"maxhenkel natives", {"Java_de_maxhenkel_"}, {}},
    {"Opus", {"opus_"}, {}},
    // Earlier Simple Voice Chat versions bind RNNoise's own library through JNA (henkelmax/rnnoise4j:
    // src/main/java/de/maxhenkel/rnnoise4j/RNNoise.java before its JNI rewrite; xiph/rnnoise:
    // include/rnnoise.h, "rnnoise_").
    {"RNNoise", {"rnnoise_"}, {}},
    // Compression natives that mods and their libraries load: zstd-jni (luben/zstd-jni:
    // src/main/native/jni_*.c), lz4-java (lz4/lz4-java: src/jni/net_jpountz_lz4_LZ4JNI.c), snappy-java
    // (xerial/snappy-java: src/main/java/org/xerial/snappy/SnappyNative.cpp), Brotli4j
    // (hyperxpro/Brotli4j: natives' com.aayushatharva.brotli4j classes).
    {"zstd-jni", {"Java_com_github_luben_zstd_"}, {}},
    {"lz4-java", {"Java_net_jpountz_"}, {}},
    {"snappy-java", {"Java_org_xerial_snappy_"}, {}},
    {"Brotli4j", {"Java_com_aayushatharva_brotli4j_"}, {}},
    // Chromium in the game: MCEF (CinemaMod/mcef@9212c014: common/src/main/java/com/cinemamod/mcef/mixins/
    // CefDownloadMixin.java) downloads CinemaMod/java-cef@a78e832f's build into the game folder's
    // mods/mcef-libraries/<platform>, whose java/org/cef/CefApp.java loads d3dcompiler_47.dll,
    // libGLESv2.dll, libEGL.dll, chrome_elf.dll, libcef.dll and jcef.dll from there, libcef.so and
    // libjcef.so on Linux. JCEF's natives are its classes' JNI methods (native/*.h, Java_org_cef_*).
    {"JCEF", {"Java_org_cef_"}, {}},
    // CEF's libcef exports its C API (chromiumembedded/cef@2197e2d6, the last with its C API headers
    // checked in: include/capi/*.h, include/internal/*.h and libcef/common/base_impl.cc, every
    // CEF_EXPORT function "cef_"), its crash reporter's two hooks on Windows (libcef/common/
    // crash_reporter_client.cc) and the handle verifier that every Windows module linking Chromium's
    // base exports (chromium/chromium@004202dd: base/win/scoped_handle_verifier.cc).
    {"CEF", {"cef_"}, {}, {"SetCrashKeyValueImpl", "IsCrashReportingEnabledImpl", "GetHandleVerifier"}},
    // Chromium's chrome_elf.dll, which libcef.dll loads beside it: the whole list of its module
    // definition file (chromium/chromium@3c6f979e and @61169ed3: chrome/chrome_elf/chrome_elf.def; the
    // IsCrashUploadEnabled_ExportThunk of another release's, as ccjuuc/chromium@dfc2c67b holds it) and
    // base's handle verifier.
    {"chrome_elf",
     {},
     {},
     {},
     {"CrashForException_ExportThunk", "DumpHungProcessWithPtype_ExportThunk", "GetCrashpadDatabasePath_ExportThunk",
      "ClearReportsBetween_ExportThunk", "GetCrashReports_ExportThunk", "InjectDumpForHungInput_ExportThunk",
      "RequestSingleCrashUpload_ExportThunk", "SetUploadConsent_ExportThunk", "GetUploadConsent_ExportThunk",
      "GetProductInfo_ExportThunk", "SetMetricsClientId", "DumpProcessWithoutCrash", "GetUserDataDirectoryThunk",
      "IsTemporaryUserDataDirectoryCreatedForHeadless", "SignalChromeElf", "SignalInitializeCrashReporting",
      "IsExtensionPointDisableSet", "GetInstallDetailsPayload", "GetModulePath", "IsBrowserProcess", "DrainLog",
      "RegisterLogNotification", "GetBlockedModulesCount", "GetUniqueBlockedModulesCount", "DisableHook",
      "GetApplyHookResult", "IsThirdPartyInitialized", "IsCrashUploadEnabled_ExportThunk", "GetHandleVerifier"}},
    // ANGLE, Chromium's OpenGL ES, which CefApp.java loads into the game on Windows too: libEGL.dll's EGL
    // API (google/angle@926b43e7: src/libEGL/libEGL_autogen.def, "egl") and libGLESv2.dll's OpenGL ES
    // and the EGL entry points it gives libEGL (@028bb1cb: src/libGLESv2/libGLESv2_autogen.def, "gl"
    // and "EGL_").
    {"ANGLE", {"gl", "egl", "EGL_"}, {}},
    // VLC for video in the game: WaterMedia (WaterMediaTeam/watermedia@0c6a977b, 2.1.18: src/main/java/
    // org/watermedia/api/player/PlayerAPI.java) unpacks VLC 3.0's libvlc.dll, libvlccore.dll and
    // plugins (videolan/version.cfg: 3.0.18) into java.io.tmpdir's watermedia\videolan (loaders/
    // *Loader.java, tempDir), and on Linux finds the system's VLC (WaterMediaTeam/videolan-natives:
    // discovery/environments/LinuxEnvironment.java). libvlc and libvlccore export exactly their symbol
    // files (videolan/vlc-3.0@e30973a4: lib/libvlc.sym, every name "libvlc_"; src/libvlccore.sym, by
    // its prefixes and the few names without one; lib/Makefile.am and src/Makefile.am,
    // -export-symbols), as Debian's libvlc5 and libvlccore9 3.0.24 do (nm -D). A plugin exports only its
    // entry point and its two metadata functions under the module ABI's suffix (modules/common.am,
    // -export-symbols-regex ^vlc_entry; include/vlc_plugin.h, MODULE_SYMBOL 3_0_0f, vlc_module_begin
    // and VLC_METADATA_EXPORTS), "3_0_0ft64" where a distribution rebuilt VLC with a 64-bit time_t:
    // the plugins' row before libvlccore's, whose "vlc_" holds their names too.
    {"LibVLC", {"libvlc_"}, {}},
    {"LibVLC plugin",
     {},
     {},
     {},
     {"vlc_entry__3_0_0f", "vlc_entry_copyright__3_0_0f", "vlc_entry_license__3_0_0f", "vlc_entry__3_0_0ft64",
      "vlc_entry_copyright__3_0_0ft64", "vlc_entry_license__3_0_0ft64"}},
    {"LibVLC core",
     {"vlc_", "libvlc_", "input_", "playlist_", "picture_", "aout_", "config_", "filter_", "vout_", "httpd_", "var_",
      "sout_", "block_", "module_", "net_", "text_", "video_", "vlm_", "subpicture_", "spu_", "date_", "update_",
      "demux_", "decoder_", "addons_", "xml_", "image_", "es_", "addon_", "sdp_", "fingerprinter_", "plane_", "intf_",
      "access_"},
     {},
     {"AddMD5", "EndMD5", "FromCharset", "GetLang_1", "GetLang_2B", "GetLang_2T", "InitMD5", "mdate", "msleep", "mwait",
      "NTPtime64", "secstotimestr", "ToCharset", "us_asprintf", "us_atof", "us_strtod", "us_strtof", "us_vasprintf",
      "utf8_fprintf", "utf8_vfprintf", "VLC_CompileBy", "VLC_CompileHost", "VLC_Compiler"}},
    // JavaCPP's natives (bytedeco/javacpp@179308d5, 1.5.13: src/main/java/org/bytedeco/javacpp/tools/
    // Generator.java and Builder.java): jnijavacpp with JNI_OnLoad_jnijavacpp, each preset's
    // jni<preset> with JNI_OnLoad, the JNI methods of their org.bytedeco classes and the callbacks of
    // their function pointers, "JavaCPP_" + the class's JNI name; Loader.java unpacks them into
    // ~/.javacpp/cache/<jar>/<folder in the jar>.
    {"JavaCPP", {"Java_org_bytedeco_", "JavaCPP_org_bytedeco_"}, {"jnijavacpp"}},
    // Last, as its packages hold JNA's (com.sun.jna): the Java runtime's own libraries, wherever the runtime was unpacked: HotSpot's jvm.dll/libjvm.so
    // (openjdk/jdk: src/hotspot/share/include/jvm.h JVM_*, jni.h JNI_CreateJavaVM, jio_*, the
    // serviceability agent's gHotSpotVM* tables in src/hotspot/share/runtime/vmStructs.cpp), the
    // launcher's jli (src/java.base/share/native/libjli: JLI_*), jimage (JIMAGE_*), zip (ZIP_*), the
    // JNI libraries of the runtime's own packages (java.*, javax.*, sun.*, jdk.*, com.sun.*) with the
    // helpers they share (JNU_*, JDK_*, NET_*), and HotSpot's vector math library (__jsvml_*).
    {javaRuntimeLibrary,
     {"Java_java_", "Java_javax_", "Java_sun_", "Java_jdk_", "Java_com_sun_", "JNU_", "JDK_", "NET_", "ZIP_", "JLI_",
      "JIMAGE_", "JVM_", "jio_", "gHotSpotVM", "JNI_CreateJavaVM", "JNI_GetCreatedJavaVMs", "JNI_GetDefaultJavaVMInitArgs",
      "AsyncGetCallTrace", "__jsvml_"},
     {"java", "net", "nio", "zip", "jimage", "management", "management_ext", "extnet", "sunmscapi", "prefs", "verify"}},
};

namespace {

bool isJniHook(std::string_view name, const javaNative& row) {
    if (name == "JNI_OnLoad" || name == "JNI_OnUnload") return true;
    for (std::string_view hook : {std::string_view("JNI_OnLoad_"), std::string_view("JNI_OnUnload_")}) {
        if (!name.starts_with(hook)) continue;
        const std::string_view rest = name.substr(hook.size());
        for (std::string_view own : row.onLoad) {
            // The library's name, or its maker's prefix, followed by the rest of the name ("_x86_64",
            // "_transport_native_epoll").
            if (rest == own || (rest.starts_with(own) && rest[own.size()] == '_')) return true;
        }
    }
    return false;
}

bool namedHook(std::string_view name) { return name.starts_with("JNI_OnLoad_") || name.starts_with("JNI_OnUnload_"); }

// Whether name carries prefix as an API prefix: a C API's prefix must be followed by the next word
// of the name (an upper-case letter, a digit or "_"), so that "al" is not every name beginning so.
bool hasPrefix(std::string_view name, std::string_view prefix) {
    // A long prefix is also a whole name (DiscordCreate, JNI_CreateJavaVM); a short one never is.
    if (name == prefix) return prefix.size() >= 6;
    if (prefix == "DiscordCreate") return false;  // the Game SDK's one entry point
    if (!name.starts_with(prefix)) return false;
    if (prefix.ends_with('_')) return true;
    const char next = name[prefix.size()];
    return (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9') || next == '_';
}

}  // namespace

std::optional<std::string_view> nativeLibraryOf(const std::vector<std::string>& exports) {
    for (const javaNative& row : javaNatives) {
        bool own = false;  // an entry point of the row's, or its named load hook
        bool all = !exports.empty();
        for (const std::string& name : exports) {
            const bool prefixed = std::any_of(row.prefixes.begin(), row.prefixes.end(),
                                              [&](std::string_view p) { return hasPrefix(name, p); });
            const bool hook = isJniHook(name, row);
            const bool helper = std::find(row.helpers.begin(), row.helpers.end(), name) != row.helpers.end();
            const bool whole = std::find(row.names.begin(), row.names.end(), name) != row.names.end();
            if (!prefixed && !hook && !helper && !whole) {
                all = false;
                break;
            }
            own = own || prefixed || whole || (hook && namedHook(name));
        }
        if (all && own) return row.library;
    }
    return std::nullopt;
}

std::vector<std::string> exportedPackages(const std::vector<std::string>& exports) {
    std::vector<std::string> out;
    for (const std::string& name : exports) {
        if (!name.starts_with("Java_")) continue;
        const std::string_view body = std::string_view(name).substr(5);
        // JNI's mangling: "_" separates names, "_1" is "_", "_0xxxx" a UTF-16 unit, "_2" ";", "_3"
        // "["; an empty name (a "__") starts an overloaded method's signature.
        std::vector<std::string> parts(1);
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] != '_') {
                parts.back() += body[i];
                continue;
            }
            const char next = i + 1 < body.size() ? body[i + 1] : '\0';
            if (next == '1') {
                parts.back() += '_';
                ++i;
            } else if (next == '0' && i + 5 < body.size()) {
                const std::string hex(body.substr(i + 2, 4));
                const char16_t unit = static_cast<char16_t>(std::strtoul(hex.c_str(), nullptr, 16));
                parts.back() += utf16ToUtf8(&unit, 1);
                i += 5;
            } else if (next == '2' || next == '3') {
                ++i;
            } else if (parts.back().empty()) {
                break;  // the signature of an overloaded method
            } else {
                parts.emplace_back();
            }
        }
        if (parts.back().empty()) parts.pop_back();
        if (parts.size() < 3) continue;  // a class in the unnamed package
        std::string package;
        for (std::size_t i = 0; i + 2 < parts.size(); ++i) package += (i ? "/" : "") + parts[i];
        if (std::find(out.begin(), out.end(), package) == out.end()) out.push_back(package);
    }
    return out;
}

namespace {

// OpenJDK's native libraries (openjdk/jdk: src/<module>/<os>/native/lib<NAME> and
// src/<module>/share/native/lib<NAME>; make/modules/*/Lib.gmk), those of Java 8 that later releases
// dropped (openjdk/jdk8u: jdk/make/lib/*.gmk), HotSpot's own (jvm, jsig, jsvml), and the Visual C++
// runtime that Windows runtimes ship in their bin folder (msvcr100 for Java 8, msvcp140 and
// vcruntime140 later, the ucrt's api-ms-win-* forwarders).
constexpr std::string_view jdkLibraries[] = {
    "jvm", "jsig", "jsvml", "java", "jli", "jimage", "net", "nio", "zip", "verify", "syslookup", "awt",
    "awt_xawt", "awt_headless", "fontmanager", "freetype", "javajpeg", "jawt", "jsound", "lcms", "mlib_image",
    "splashscreen", "instrument", "management", "management_ext", "management_agent", "prefs", "rmi", "j2gss",
    "j2pcsc", "j2pkcs11", "sunmscapi", "sunec", "extnet", "sctp", "jaas", "attach", "jdwp", "dt_socket", "dt_shmem",
    "saproc", "javaaccessbridge", "windowsaccessbridge-64", "jabsysinfo", "le", "w2k_lsa_auth", "sspi_bridge",
    "jpeg", "dcpr", "t2k", "unpack", "kcms", "jfr", "hprof", "npt", "jaas_nt", "jaas_unix", "msvcr100", "msvcr120",
    "msvcp140", "vcruntime140", "vcruntime140_1", "ucrtbase", "concrt140", "jsoundds", "jpackageapplauncheraux",
};

}  // namespace

bool jdkLibraryName(std::string_view fileName) {
    std::string name = lowerText(fileName);
    for (std::string_view program : {"java.exe", "javaw.exe", "java", "jshell.exe", "jshell"}) {
        if (name == program) return true;
    }
    if (name.ends_with(".dll")) {
        name.resize(name.size() - 4);
    } else if (name.ends_with(".so")) {
        name.resize(name.size() - 3);
        if (!name.starts_with("lib")) return false;
        name.erase(0, 3);
    } else {
        return false;
    }
    if (name.starts_with("api-ms-win-")) return true;
    return std::find(std::begin(jdkLibraries), std::end(jdkLibraries), name) != std::end(jdkLibraries);
}

// The vendors of the overlays and hooks that load into games, and their certificates' names (the
// subject names of the certificates that sign their Windows files).
const std::vector<overlaySigner> overlaySigners{
    {"Steam", {"Valve Corp.", "Valve"}},                  // GameOverlayRenderer64.dll
    {"Discord", {"Discord Inc."}},                        // DiscordHook64.dll
    {"OBS Studio", {"OBS Project"}},                      // graphics-hook64.dll (obsproject/obs-studio#2156)
    {"RivaTuner Statistics Server", {"Guru3D", "Unwinder"}},  // RTSSHooks64.dll
    {"NVIDIA", {"NVIDIA Corporation"}},                   // the overlay and driver libraries
    {"AMD", {"Advanced Micro Devices, Inc.", "Advanced Micro Devices Inc."}},
    {"Avast and AVG", {"AVAST Software s.r.o.", "Avast Software s.r.o.", "Gen Digital Inc."}},  // aswhook.dll
    {"Kaspersky", {"AO Kaspersky Lab", "Kaspersky Lab JSC"}},
    {"ESET", {"ESET, spol. s r.o."}},                     // ebehmoni.dll
    {"Bitdefender", {"Bitdefender SRL"}},                 // atcuf64.dll, bdhkm64.dll
    {"Microsoft", {"Microsoft Corporation", "Microsoft Windows"}},  // Defender's MpOav.dll, OneDrive, the VC++ runtime
};

std::optional<std::string_view> overlayVendorOf(std::string_view signer) {
    for (const overlaySigner& row : overlaySigners) {
        if (std::find(row.signers.begin(), row.signers.end(), signer) != row.signers.end()) return row.vendor;
    }
    return std::nullopt;
}
