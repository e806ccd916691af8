// The honest corpus's natives and overlays (tests/corpus/natives): the native libraries that real
// Java libraries and mods unpack into the game, as files with their real export tables, and the
// overlays and hooks that load into it, signed by their vendors. Each PC of the corpus that runs the
// game is taken again with each set of natives that a kind of modpack loads, and with the overlays.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "core/unicode.h"
#include "support/honest_pcs.h"
#include "support/native_writer.h"

namespace {

struct nativeRow {
    pcSystem system = pcSystem::windows;
    std::string library;
    std::string file;    // as unpacked; "*" the run's own part
    std::string folder;  // natives, temp, jna or game
    std::vector<std::string> exports;
};

struct overlayRow {
    pcSystem system = pcSystem::windows;
    std::string overlay;
    std::string file;
    std::string signer;
};

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, sep);) out.push_back(part);
    return out;
}

// The rows of one of the corpus's tables: its lines that are not comments, split at tabs.
std::vector<std::vector<std::string>> tableRows(const char* name) {
    std::ifstream in(std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "corpus" / "natives" / name);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with('#')) continue;
        rows.push_back(split(line, '\t'));
    }
    if (rows.empty()) throw std::runtime_error(std::string("the corpus table is missing: tests/corpus/natives/") + name);
    return rows;
}

pcSystem systemOf(const std::string& text) { return text == "linux" ? pcSystem::linux : pcSystem::windows; }

const std::vector<nativeRow>& nativeRows() {
    static const std::vector<nativeRow> rows = [] {
        std::vector<nativeRow> out;
        for (const auto& cells : tableRows("natives.tsv")) {
            if (cells.size() < 5) throw std::runtime_error("a natives.tsv row without its five columns: " + cells.front());
            out.push_back({systemOf(cells[0]), cells[1], cells[2], cells[3], split(cells[4], ',')});
        }
        return out;
    }();
    return rows;
}

const std::vector<overlayRow>& overlayRows() {
    static const std::vector<overlayRow> rows = [] {
        std::vector<overlayRow> out;
        for (const auto& cells : tableRows("overlays.tsv")) {
            if (cells.size() < 4) throw std::runtime_error("an overlays.tsv row without its columns: " + cells.front());
            out.push_back({systemOf(cells[0]), cells[1], cells[2], cells[3]});
        }
        return out;
    }();
    return rows;
}

// Whether a file name is the pattern's, "*" standing for any run of characters; Windows names in
// any letter case.
bool matches(std::string_view pattern, std::string_view name, bool anyCase) {
    const std::string p = anyCase ? lowerText(pattern) : std::string(pattern);
    const std::string n = anyCase ? lowerText(name) : std::string(name);
    const std::size_t star = p.find('*');
    if (star == std::string::npos) return p == n;
    const std::string_view head = std::string_view(p).substr(0, star), tail = std::string_view(p).substr(star + 1);
    return n.size() >= head.size() + tail.size() && n.starts_with(head) && n.ends_with(tail);
}

std::string baseName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

std::string unpackedName(const std::string& pattern, const std::string& runPart) {
    std::string name = pattern;
    if (const std::size_t star = name.find('*'); star != std::string::npos) name.replace(star, 1, runPart);
    return name;
}

// A set of natives that one kind of modpack loads, by the libraries' names in natives.tsv.
struct nativeSet {
    std::string id;
    std::string what;
    std::vector<std::string> libraries;
};

const std::vector<nativeSet> nativeSets = {
    {"distant-horizons", "Distant Horizons, whose database is sqlite-jdbc's", {"sqlite-jdbc"}},
    {"voice-chat", "Simple Voice Chat with its Opus, RNNoise and LAME natives", {"Simple Voice Chat"}},
    {"discord-presence", "a Discord presence mod through JNA", {"JNA", "Discord RPC"}},
    {"game-sdk", "a mod with Discord's Game SDK", {"Discord Game SDK"}},
    {"compression", "a pack whose mods load zstd-jni, lz4-java and snappy-java", {"zstd-jni", "lz4-java", "snappy-java"}},
    {"netty-native", "Netty's native transport", {"Netty"}},
    {"legacy-pvp", "1.8.9's LWJGL 2 natives, JInput and the Twitch SDK", {"LWJGL 2", "JInput", "Twitch SDK", "FFmpeg", "LAME"}},
    {"watermedia", "WaterMedia's VLC (its libvlc, libvlccore and plugins; the system's VLC on Linux)", {"LibVLC"}},
    {"mcef", "MCEF's Chromium (JCEF, CEF, chrome_elf and ANGLE from mods/mcef-libraries)", {"JCEF", "CEF", "chrome_elf", "ANGLE"}},
    {"javacpp", "a mod with JavaCPP's FFmpeg preset (JavaCPP's natives and FFmpeg's own from ~/.javacpp/cache)",
     {"JavaCPP", "FFmpeg 5.1"}},
};

// The game's process of a PC: the Java process with libraries listed.
pcProcess* gameProcess(honestPc& pc) {
    for (pcProcess& p : pc.processes) {
        if (!p.modules.empty()) return &p;
    }
    return nullptr;
}

// Where a folder kind is: the launcher's natives, JNA's own temporary folder, a folder of the game
// folder ("game") or the game folder itself ("minecraft"), JavaCPP's cache, the temporary folder.
std::string folderOfKind(const honestPc& pc, const pcProcess& game, const std::string& kind) {
    const bool windows = pc.system == pcSystem::windows;
    if (kind == "natives") {
        for (const std::string& module : game.modules) {
            const std::string name = lowerText(baseName(module));
            if (name == "lwjgl.dll" || name == "liblwjgl.so") return module.substr(0, module.size() - name.size() - 1);
        }
        return windows ? pc.home + R"(\AppData\Local\Temp\natives-4821)" : "/tmp/natives-4821";
    }
    if (kind == "jna") return windows ? pc.home + R"(\AppData\Local\Temp\jna--1223478125)" : pc.home + "/.cache/JNA/temp";
    if (kind == "game") return windows ? pc.home + R"(\AppData\Roaming\.minecraft\discord)" : pc.home + "/.minecraft/discord";
    if (kind == "minecraft") return windows ? pc.home + R"(\AppData\Roaming\.minecraft)" : pc.home + "/.minecraft";
    if (kind == "javacpp") return pc.home + (windows ? R"(\.javacpp\cache)" : "/.javacpp/cache");
    return windows ? pc.home + R"(\AppData\Local\Temp)" : "/tmp";
}

// Where a native of the given folder lies on the PC: a kind, then the folders below it ("temp/
// watermedia/videolan"); "system" is the root of the system's own folders.
std::string folderFor(const honestPc& pc, const pcProcess& game, const std::string& folder) {
    const bool windows = pc.system == pcSystem::windows;
    const std::size_t slash = folder.find('/');
    if (slash == std::string::npos) return folderOfKind(pc, game, folder);
    std::string below = folder.substr(slash + 1);
    if (windows) std::replace(below.begin(), below.end(), '/', '\\');
    const std::string kind = folder.substr(0, slash);
    if (kind == "system") return (windows ? R"(C:\)" : "/") + below;
    return folderOfKind(pc, game, kind) + (windows ? '\\' : '/') + below;
}

// The run's own part of an unpacked name: digits for JNA's and Netty's, a version and identifier for
// sqlite-jdbc's and snappy-java's.
std::string runPartOf(const nativeRow& row) {
    if (row.library == "sqlite-jdbc") return "3.45.1.0-6f0b4b1e-4e05-4c6a-8a54-1d6a7e3c1e29";
    if (row.library == "snappy-java") return "1.1.10.5-9c3f1a2e-0b7d-4e8f-a6c1-2d5e8f0a3b7c";
    if (row.library == "zstd-jni") return "1.5.5-11";
    return "4631783095519417716";
}

// The overlays that load into the game from folders their players can write (overlays.tsv), where
// each installs itself.
std::vector<std::string> overlayPaths(const honestPc& pc) {
    return {
        pc.home + R"(\AppData\Local\Discord\app-1.0.9164\modules\discord_hook-1\discord_hook\2793178462\DiscordHook64.dll)",
        R"(C:\ProgramData\obs-studio-hook\graphics-hook64.dll)",
        R"(D:\Steam\GameOverlayRenderer64.dll)",
        pc.home + R"(\AppData\Local\Microsoft\OneDrive\24.201.1006.0005\FileSyncShell64.dll)",
        R"(C:\ProgramData\Microsoft\Windows Defender\Platform\4.18.24090.11-0\MpOav.dll)",
        // Hooks that load from their vendors' Program Files folders, where no player writes.
        R"(C:\Program Files\Avast Software\Avast\x64\aswhook.dll)",
        R"(C:\Program Files\ESET\ESET Security\ebehmoni.dll)",
        R"(C:\Program Files\Bitdefender\Bitdefender Security\bdhkm\dlls_266262988153465131\bdhkm64.dll)",
        R"(C:\Program Files (x86)\RivaTuner Statistics Server\RTSSHooks64.dll)",
    };
}

}  // namespace

void addLibraryFiles(honestPc& pc) {
    const bool windows = pc.system == pcSystem::windows;
    std::map<std::string, bool> listed;
    for (const pcFile& f : pc.files) listed[f.path] = true;
    for (const auto& [path, signer] : pc.signers) listed[path] = listed[path];
    for (const pcProcess& p : pc.processes) {
        for (const std::string& module : p.modules) {
            const std::string name = baseName(module);
            for (const nativeRow& row : nativeRows()) {
                if (row.system != pc.system || row.folder.starts_with("system") || listed.contains(module) ||
                    !matches(row.file, name, windows))
                    continue;
                pc.files.push_back({module, windows ? peLibrary(row.exports) : elfLibrary(row.exports)});
                listed[module] = true;
            }
            if (!windows) continue;
            for (const overlayRow& row : overlayRows()) {
                if (row.system != pc.system || !matches(row.file, name, true)) continue;
                if (std::none_of(pc.signers.begin(), pc.signers.end(), [&](const auto& s) { return s.first == module; }))
                    pc.signers.push_back({module, row.signer});
            }
        }
    }
}

std::vector<corpusNative> corpusNatives() {
    std::vector<corpusNative> out;
    for (const nativeRow& row : nativeRows()) out.push_back({row.library, row.file, row.folder, row.exports});
    return out;
}

std::vector<honestPc> honestLibraryPcs() {
    std::vector<honestPc> bases = honestWindowsPcs();
    for (honestPc& pc : honestLinuxPcs()) bases.push_back(std::move(pc));
    std::vector<honestPc> out;
    for (const honestPc& base : bases) {
        for (const nativeSet& set : nativeSets) {
            honestPc pc = base;
            pcProcess* game = gameProcess(pc);
            if (!game) continue;
            bool added = false;
            for (const nativeRow& row : nativeRows()) {
                if (row.system != pc.system ||
                    std::find(set.libraries.begin(), set.libraries.end(), row.library) == set.libraries.end())
                    continue;
                const char sep = pc.system == pcSystem::windows ? '\\' : '/';
                game->modules.push_back(folderFor(pc, *game, row.folder) + sep + unpackedName(row.file, runPartOf(row)));
                added = true;
            }
            if (!added) continue;
            pc.id = base.id + "-" + set.id;
            pc.setup = base.setup + "; " + set.what + " (its natives as they are unpacked, with their export tables)";
            out.push_back(std::move(pc));
        }
        if (base.system != pcSystem::windows) continue;
        honestPc pc = base;
        pcProcess* game = gameProcess(pc);
        if (!game) continue;
        for (const std::string& path : overlayPaths(pc)) game->modules.push_back(path);
        pc.id = base.id + "-overlays";
        pc.setup = base.setup + "; Discord's, OBS's (its hook copied to ProgramData), Steam's (installed on D:), "
                                "OneDrive's and Microsoft Defender's libraries in the game, each signed by its vendor, "
                                "and Avast's, ESET's, Bitdefender's and RivaTuner's hooks from Program Files";
        out.push_back(std::move(pc));
    }
    return out;
}
