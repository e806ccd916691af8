#include "game/injected.h"

#include <set>

#include "core/unicode.h"
#include "scan/match.h"
#include "sys/paths.h"

const std::array<std::string_view, 47> safeLibs{
    "lwjgl",    "openal",  "glfw",      "jemalloc", "opengl",   "libglesv2", "libegl", "d3d",
    "java",     "jvm",     "jli",       "verify",   "zip",      "net.dll",   "nio",    "management",
    "awt",      "freetype", "sunmscapi", "jsound",  "jawt",     "msvcp",     "vcruntime", "ucrtbase",
    "api-ms",   "directx", "shaderc",   "sdl",      "sdl3",     "sdl2",      "spirv",  "slang",
    "ktx",      "assimp",  "bgfx",      "lz4",      "zstd",     "harfbuzz",  "meshopt", "tinyfd",
    "rpmalloc", "yoga",    "nfd",       "glib",     "cimgui",   "nanovg",    "xxhash",
};

const std::array<std::string_view, 13> systemLibraryFolders{
    "/lib/",       "/lib32/",        "/lib64/",   "/libx32/",    "/usr/lib/",   "/usr/lib32/", "/usr/lib64/",
    "/usr/libx32/", "/usr/local/lib/", "/usr/local/lib64/", "/nix/store/", "/gnu/store/", "/app/lib/",
};

const std::array<std::string_view, 6> knownPreloads{
    "libgamemodeauto", "libgamemode", "libmangohud", "libstrangle", "libvglfaker", "libdlfaker",
};

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The part after the last backslash or forward slash.
std::string_view fileNameOf(std::string_view path) {
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// Temporary folders, Downloads, the desktop, or a roaming folder that is not the game's.
bool oddPlace(std::string_view lowerPath) {
    return contains(lowerPath, "\\temp\\") || contains(lowerPath, "\\downloads\\") ||
           contains(lowerPath, "\\desktop\\") || contains(lowerPath, "appdata\\local\\temp") ||
           (contains(lowerPath, "\\roaming\\") && !contains(lowerPath, ".minecraft"));
}

bool safeLib(std::string_view lowerName) {
    for (std::string_view fragment : safeLibs) {
        if (contains(lowerName, fragment)) return true;
    }
    return false;
}

// "enjekte dll: NAME" when the name holds a cheat or macro keyword, else "? dll: NAME  (PATH)".
std::string noteFor(const std::string& path) {
    const std::string name(fileNameOf(path));
    // A keyword here marks the module, but is not a finding of the run.
    bool keyword = false;
    match(lowerText(name), [&keyword](const std::string&) { keyword = true; }, false);
    return keyword ? "enjekte dll: " + name : "? dll: " + name + "  (" + path + ")";
}

bool sharedLibraryName(std::string_view name) {
    return name.ends_with(".so") || contains(name, ".so.");
}

bool inside(std::string_view path, std::string_view folder) {
    if (folder.empty()) return false;
    std::string prefix(folder);
    if (!prefix.ends_with('/')) prefix += '/';
    return path.starts_with(prefix);
}

bool inSystemFolder(std::string_view path) {
    for (std::string_view folder : systemLibraryFolders) {
        if (path.starts_with(folder)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::vector<std::string>> libraryNotes(const std::vector<std::string>& mapped, std::string_view preload,
                                                     const std::vector<std::string>& ownFolders) {
    std::vector<std::string> notes;
    std::set<std::string> noted;
    const auto note = [&](const std::string& path) {
        if (noted.insert(path).second) notes.push_back(noteFor(path));
    };
    for (const std::string& mapping : mapped) {
        // A library deleted after it was mapped (an upgraded package, or a hidden injection) is
        // judged by the path it had; so is one mapped from memory ("/memfd:NAME").
        std::string path = mapping;
        const std::string_view deleted = " (deleted)";
        if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
        const std::string lowerName = lowerText(fileNameOf(path));
        if (!sharedLibraryName(lowerName) || inSystemFolder(path) || safeLib(lowerName)) continue;
        bool own = false;
        for (const std::string& folder : ownFolders) own = own || inside(path, folder);
        if (!own) note(path);
    }
    std::size_t begin = 0;
    while (begin < preload.size()) {
        std::size_t end = preload.find_first_of(" :", begin);
        if (end == std::string_view::npos) end = preload.size();
        const std::string_view item = preload.substr(begin, end - begin);
        begin = end + 1;
        if (item.empty()) continue;
        std::string path = item.find('/') == std::string_view::npos ? std::string() : posixClean(item);
        if (path.empty()) {
            // A bare name is looked up in the library folders: the mapped library of that name.
            for (const std::string& m : mapped) {
                if (fileNameOf(m) == item) {
                    path = m;
                    break;
                }
            }
            if (path.empty()) path = std::string(item);
        }
        const std::string lowerName = lowerText(fileNameOf(path));
        bool known = false;
        for (std::string_view library : knownPreloads) known = known || lowerName.starts_with(library);
        if (known && inSystemFolder(path)) continue;
        note(path);
    }
    if (notes.empty()) return std::nullopt;
    return notes;
}

std::optional<std::vector<std::string>> injectedDLLs(const machine& m, std::uint32_t pid) {
    return injectedNotes(m.listModulePaths(pid));
}

std::optional<std::vector<std::string>> injectedNotes(const std::vector<std::string>& modulePaths) {
    std::vector<std::string> notes;
    for (const std::string& path : modulePaths) {
        const std::string lower = lowerText(path);
        if (!lower.ends_with(".dll")) continue;
        if (contains(lower, "lwjgl")) continue;
        if (!oddPlace(lower)) continue;
        if (safeLib(fileNameOf(lower))) continue;
        notes.push_back(noteFor(path));
    }
    if (notes.empty()) return std::nullopt;
    return notes;
}
