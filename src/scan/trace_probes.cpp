#include "scan/trace_probes.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/unicode.h"
#if VELMORA_DEEP_CHECKS
#include "scan/jar_contents.h"
#endif
#include "scan/keywords.h"
#include "scan/live_probes.h"
#include "scan/places.h"
#include "scan/release_form.h"
#include "sys/file_reader.h"
#include "sys/files.h"
#include "sys/paths.h"

namespace {

// Whether a name is the release form of an everyday keyword ("Sigma5.jar").
bool isReleaseFormOfAny(std::string_view name) {
    const std::string text = releaseFormText(name);
    for (const keywordClass& row : keywordClasses) {
        if (row.ordinary && isReleaseFormText(text, row.keyword)) return true;
    }
    return false;
}

// The clients that an archive's contents show; nothing when the file cannot be read as a zip.
std::optional<std::vector<std::string_view>> archiveClients(const std::string& path) {
#if VELMORA_DEEP_CHECKS
    const fileReader file(path);
    if (!file.open()) return std::nullopt;
    const byteSource src{file.size(), [&file](std::uint64_t offset, std::size_t count) { return file.read(offset, count); }};
    bool any = false;
    readZipDirectory(src, [&any](const zipEntry&) { any = true; });
    if (!any) return std::nullopt;
    return jarClientWords(src);
#else
    (void)path;  // a build without the deep probes reads no archive
    return std::nullopt;
#endif
}

// Whether an entry can be evidence: documents and media are what the player reads or owns, and a
// store game's shortcut is not a client.
bool mayBeEvidence(const std::string& path, std::string_view name, bool isDir) {
    if (isDir) return true;
    return !isDocumentOrMedia(tracedName(name)) && !isStoreShortcut(path);
}



// The files whose contents may hold a version resource.
bool isWindowsProgramName(std::string_view name) {
    const std::string lower = lowerText(name);
    return lower.ends_with(".exe") || lower.ends_with(".dll") || lower.ends_with(".scr");
}

// A launcher disables a mod by renaming it: one rename from loading, it is read as a jar.
constexpr std::array<std::string_view, 3> archiveEndings = {".jar.disabled", ".jar", ".zip"};

bool isArchiveName(std::string_view name) {
    const std::string lower = lowerText(name);
    return std::any_of(archiveEndings.begin(), archiveEndings.end(),
                       [&](std::string_view ending) { return lower.ends_with(ending); });
}

// An archive's name without its ending: the name of the release it is ("Wurst-Client-7.35").
std::string_view archiveStem(std::string_view name) {
    for (std::string_view ending : archiveEndings) {
        if (name.size() < ending.size()) continue;
        const std::string_view tail = name.substr(name.size() - ending.size());
        if (lowerText(tail) == ending) return name.substr(0, name.size() - ending.size());
    }
    return name;
}

// A file by what it is where its name holds an everyday word of a client: a jar or zip that can be
// read is judged by its contents (the clients its packages and mod ids show, with the jar's content
// as evidence), and its name then adds only a client's own name; one that cannot be read (empty,
// cut short, not a zip) is judged by its name as a client's release file ("Wurst-Client-7.35.zip");
// any other file by its name.
void matchFile(const std::string& path, std::string_view name, const emitFn& emit, bool history, std::string_view src) {
    if (isWindowsProgramName(name)) matchProgramContents(path, emit, history, src);
    if (isArchiveName(name) && !isKnownProgram(tracedName(name), {}, false)) {
        const keywordHits named = keywordsIn(name);
        const bool everyday = std::any_of(named.cheat.begin(), named.cheat.end(), [](std::string_view w) { return isOrdinary(w); }) ||
                              isReleaseFormOfAny(name);
        if (everyday) {
            if (const std::optional<std::vector<std::string_view>> clients = archiveClients(path)) {
                keywordHits held;
                held.cheat = *clients;
                for (const std::string& finding : findingsOf(held, history))
                    emit(finding, {std::string(source::jar), evidenceText(name)});
                emitHits(hitsOutside(name, {}), emit, history, src, name);
            } else {
                emitHits(hitsOutside(name, {archiveStem(tracedName(name))}), emit, history, src, name);
            }
            return;
        }
    }
    matchName(name, emit, history, src);
}

// Every entry of a walk that could be read, by its last name.
void matchWalk(const std::string& start, bool filesOnly, const emitFn& emit, bool history, std::string_view files) {
    walkTree(start, [&](const walkEntry& entry) {
        if (entry.error || (filesOnly && entry.isDir)) return;
        const std::string name = baseName(entry.path);
        if (!mayBeEvidence(entry.path, name, entry.isDir)) return;
        if (entry.isDir) {
            matchName(name, emit, history, source::folder);
        } else {
            matchFile(entry.path, name, emit, history, files);
        }
    });
}

void matchListing(const std::string& dir, const emitFn& emit, std::string_view src) {
    for (const dirItem& item : listDir(dir)) {
        const std::string& name = item.name;
        const std::string path = joinPath({dir, name});
        const bool isDir = src == source::folder && item.folder;
        if (!mayBeEvidence(path, name, isDir)) continue;
        if (isDir) {
            matchName(name, emit, true, source::folder);
        } else {
            matchFile(path, name, emit, true, src == source::folder ? source::file : src);
        }
    }
}

// The parts of one value line of "reg query": "    NAME    REG_TYPE    DATA".
struct regValue {
    std::string_view name;
    std::string_view data;
};
bool parseRegValue(std::string_view line, regValue& out) {
    if (!line.starts_with("    ")) return false;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t type = line.find("    REG_", 4);
    if (type == std::string_view::npos) return false;
    out.name = line.substr(4, type - 4);
    const std::size_t data = line.find("    ", type + 8);
    out.data = data == std::string_view::npos ? std::string_view() : line.substr(data + 4);
    return true;
}

// MuiCache: each value names a program that ran, "PATH.FriendlyAppName" (older systems: "PATH")
// with its friendly name as data, and "PATH.ApplicationCompany" with its maker. The program's file
// name and friendly name are evidence; its folders and maker are not.
void matchMuiCache(std::string_view listing, const std::vector<std::string>& accounts, const emitFn& emit,
                   const signerFn& signerOf) {
    for (std::string_view line : splitLines(listing)) {
        regValue value;
        if (!parseRegValue(line, value)) continue;
        std::string_view path = value.name;
        if (path.ends_with(".ApplicationCompany") || path == "LangID") continue;
        if (path.ends_with(".FriendlyAppName")) path.remove_suffix(std::string_view(".FriendlyAppName").size());
        const std::string item = withoutAccounts(value.name, accounts);
        const std::size_t sep = path.find_last_of("\\/");
        const std::string_view file = sep == std::string_view::npos ? path : path.substr(sep + 1);
        const bool known = isKnownProgram(path, {}, false, signerOf);
        // Both name the program: its file and the name its version block gives it.
        for (const std::string_view part : {file, value.data}) {
            if (known) {
                matchDistinctive(part, emit, true, source::registry, item);
            } else {
                emitHits(hitsOutside(part, {part}), emit, true, source::registry, item);
            }
        }
    }
}

// Names of files that the registry remembers as opened or started: documents and media are no
// traces.
void matchHistoryNames(const std::vector<std::string>& names, const emitFn& emit) {
    for (const std::string& name : names) {
        if (isDocumentOrMedia(name)) continue;
        matchName(name, emit, true, source::registry);
    }
}

// Programs that the registry remembers as started, by their paths: a known program where it
// installs (its signature checked where its row names a signer) leaves a trace of its distinctive
// words only, as in MuiCache; any other by its file name.
void matchHistoryPaths(const std::vector<std::string>& paths, const scanFolders& folders, const signerFn& signerOf,
                       const emitFn& emit) {
    for (const std::string& path : paths) {
        const std::string name = winBase(path);
        if (isDocumentOrMedia(name)) continue;
        const std::vector<std::string> forms = programFilesForms(path, folders.programFiles);
        if (std::any_of(forms.begin(), forms.end(), [&](const std::string& form) { return isKnownProgram(form, {}, false, signerOf); })) {
            matchDistinctive(name, emit, true, source::registry);
        } else {
            matchName(name, emit, true, source::registry);
        }
    }
}

}  // namespace

std::vector<launcherInstance> launcherInstances(const scanFolders& folders) {
    std::vector<launcherInstance> out;
    for (const scanFolders* home : everyHome(folders)) {
        for (const std::string& root : home->instanceRoots) {
            for (const std::string& name : listDirNames(root)) {
                launcherInstance instance{joinPath({root, name}), {}};
                // Prism Launcher plays "minecraft" when it exists and ".minecraft" otherwise; both are
                // walked, so that an empty decoy of the other name hides nothing.
                for (const char* inner : {"minecraft", ".minecraft"}) {
                    std::string game = joinPath({instance.folder, inner});
                    if (isFolder(game)) instance.gameFolders.push_back(std::move(game));
                }
                if (!instance.gameFolders.empty()) out.push_back(std::move(instance));
            }
        }
        for (const std::string& root : home->profileRoots) {
            for (const dirItem& item : listDir(root)) {
                if (!item.folder) continue;
                const std::string folder = joinPath({root, item.name});
                out.push_back({folder, {folder}});
            }
        }
    }
    return out;
}

std::vector<std::string> instanceGameFolders(const scanFolders& folders) {
    std::vector<std::string> out;
    for (launcherInstance& instance : launcherInstances(folders)) {
        for (std::string& game : instance.gameFolders) out.push_back(std::move(game));
    }
    return out;
}

std::vector<std::string> installGameFolders(const scanFolders& folders) {
    // Both default folders of each home, even when they are one (each was asked of the system on its own).
    std::vector<std::string> games;
    for (const scanFolders* home : everyHome(folders)) {
        if (!home->game.empty()) games.push_back(home->game);  // an unknown folder, never the current folder's
        if (!home->profile.empty()) games.push_back(joinPath({home->profile, ".minecraft"}));
    }
    for (std::string& game : instanceGameFolders(folders)) games.push_back(std::move(game));
    return games;
}

std::vector<std::string> gameInstallFolders(const scanFolders& folders) {
    std::vector<std::string> out;
    for (const std::string& game : installGameFolders(folders)) {
        for (const char* sub : {"mods", "versions"}) out.push_back(joinPath({game, sub}));
    }
    return out;
}

void scanMinecraft(const machine& m, const emitFn& emit) {
    for (const std::string& folder : gameInstallFolders(m.folders())) matchWalk(folder, false, emit, false, source::file);
}

void scanInstalls(const machine& m, const emitFn& emit) {
    const scanFolders folders = m.folders();
    for (const scanFolders* f : everyHome(folders)) {
        for (const std::string* dir : {&f->profile, &f->downloads, &f->desktop, &f->roaming, &f->local}) {
            if (!dir->empty()) matchListing(*dir, emit, source::folder);
        }
    }
}

void scanPrefetch(const machine& m, const emitFn& emit) {
    const std::string windows = m.folders().windows;
    if (!windows.empty()) matchListing(joinPath({windows, "Prefetch"}), emit, source::prefetch);  // none on Linux
}

void scanRegistry(const machine& m, const emitFn& emit) {
    if (!m.hasRegistry) return;
    const scanFolders folders = m.folders();
    const std::vector<std::string> accounts = accountNames(folders);
    for (std::string_view key : registryKeys) {
        // reg answers every query, with the key's values or with an error text.
        const runResult reg = m.run("reg", {"query", std::string(key), "/s"});
        if (key == registryKeys[0]) {
            matchMuiCache(reg.output, accounts, emit, m.signerOf);
        } else if (key == recentDocsKey) {
            matchHistoryNames(recentDocNames(reg.output), emit);
        } else if (key == userAssistKey) {
            matchHistoryPaths(userAssistPaths(reg.output), folders, m.signerOf, emit);
        } else if (key == compatStoreKey) {
            matchHistoryPaths(compatStorePaths(reg.output), folders, m.signerOf, emit);
        } else {
            match(reg.output, emit, true, source::registry, std::string_view(key));
        }
        emitBlinded(m, "reg", reg, true, emit);
    }
}

void scanRecycle(const machine& m, const emitFn& emit) {
    const scanFolders folders = m.folders();
    for (const scanFolders* f : everyHome(folders)) {
        for (const std::string& root : f->recycleBins) matchWalk(root, true, emit, true, source::recycle);
    }
}
