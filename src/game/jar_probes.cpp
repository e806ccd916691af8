#include "game/jar_probes.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/threads.h"
#include "core/unicode.h"
#include "game/arg_files.h"
#include "game/launch_args.h"
#include "game/mods.h"
#include "scan/jar_contents.h"
#include "scan/zip_read.h"
#include "sys/file_reader.h"
#include "scan/trace_probes.h"
#include "sys/files.h"
#include "sys/links.h"
#include "sys/paths.h"
#include "sys/sys.h"

namespace {

// The files a loader may load as mods: jars, the zips of FML up to 1.12, and jars that a launcher
// disabled by their name (they are one rename from loading).
bool isArchiveName(std::string_view name) {
    const std::string lower = lowerText(name);
    return lower.ends_with(".jar") || lower.ends_with(".zip") || lower.ends_with(".jar.disabled");
}

// Paths compared as the file system compares them: without regard to case on Windows.
std::string pathKey(std::string_view path) {
#ifdef _WIN32
    return lowerText(cleanPath(path));
#else
    return cleanPath(path);
#endif
}

bool isAbsolute(std::string_view path) {
#ifdef _WIN32
    return path.starts_with("\\\\") || path.starts_with("//") ||
           (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
#else
    return path.starts_with('/');
#endif
}

// Whether path lies inside folder (both already keys); a folder never lies inside itself.
bool inside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() || !path.starts_with(folder)) return false;
    const char next = path[folder.size()];
    return next == '/' || next == '\\' || folder.back() == '/' || folder.back() == '\\';
}

// The jars to inspect, each once, in the order they were found; those whose keys are held come
// after all the others (inOrder).
struct jarList {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    std::set<std::string> held;
    std::vector<std::string> last;
    void add(const std::string& path) {
        const std::string key = pathKey(path);
        if (seen.insert(key).second) (held.contains(key) ? last : paths).push_back(path);
    }
    std::vector<std::string> inOrder() const {
        std::vector<std::string> all = paths;
        all.insert(all.end(), last.begin(), last.end());
        return all;
    }
    void addWalk(const std::string& folder) {
        walkTree(folder, [this](const walkEntry& entry) {
            if (!entry.error && !entry.isDir && isArchiveName(baseName(entry.path))) add(entry.path);
        });
    }
};

// Fabric's loader reads an added mod "@FILE" as a list of paths in that file, one a line (each line
// itself a list); the first zipEntryLimit bytes of the file are read.
std::vector<std::string> listedPaths(const std::string& listFile) {
    std::vector<std::string> paths;
    const fileReader file(listFile);
    if (!file.open()) return paths;
    const std::string text = file.read(0, zipEntryLimit);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = trimSpace(std::string_view(text).substr(start, end - start));
        start = end + 1;
        while (!line.empty()) {
            const std::size_t cut = line.find(launchPathSeparator);
            const std::string_view part = trimSpace(line.substr(0, cut));
            if (!part.empty()) paths.emplace_back(part);
            if (cut == std::string_view::npos) break;
            line.remove_prefix(cut + 1);
        }
    }
    return paths;
}

// How many jars are read at once: opening a file takes more waiting on the system than work.
constexpr std::size_t jarReaders = 4;

// Reads every jar of paths, side by side, until deadline; then emits each one's findings in the
// order of paths, as reading them one after another would. Tells for each whether it was read to
// its end: a jar that the deadline cut short or never reached was not.
std::vector<char> inspectAll(const std::vector<std::string>& paths, const emitFn& emit, zipClock::time_point deadline) {
    std::vector<std::vector<std::pair<std::string, evidence>>> found(paths.size());
    std::vector<char> read(paths.size(), 0);  // not vector<bool>: each task writes its own element
    runJobs(paths.size(), jarReaders, [&](std::size_t i) {
        if (zipClock::now() >= deadline) return;
        inspectJar(paths[i], [&found, i](const std::string& text, const evidence& where) { found[i].emplace_back(text, where); },
                   deadline);
        read[i] = zipClock::now() < deadline;
    });
    for (const auto& jar : found) {
        for (const auto& [text, where] : jar) emit(text, where);
    }
    return read;
}

// The installed game's jars, and which of them were read to their end before deadline.
installedJarKeys installedJarsUntil(const scanFolders& user, const emitFn& emit, zipClock::time_point deadline) {
    jarList jars;
    for (const std::string& folder : gameInstallFolders(user)) jars.addWalk(folder);
    const std::vector<char> read = inspectAll(jars.paths, emit, deadline);
    installedJarKeys keys;
    for (std::size_t i = 0; i < jars.paths.size(); ++i) (read[i] ? keys.read : keys.unread).insert(pathKey(jars.paths[i]));
    return keys;
}

void launchJarsUntil(const scanFolders& user, std::string_view cmdlines, const emitFn& emit,
                     const std::vector<std::string>& gameFolders, const installedJarKeys& installed,
                     zipClock::time_point deadline) {
    // The installed game's jars that were read are left out; those that its limit met are read after
    // the launch's own, so that a game folder crowded with jars delays no agent or library.
    jarList jars;
    jars.seen = installed.read;
    jars.held = installed.unread;
    for (const std::string& folder : gameFolders) jars.addWalk(joinPath({folder, "mods"}));

    std::string namedGameDir = argValue(cmdlines, "--gameDir");
    std::string gameDir =
        !namedGameDir.empty() ? cleanPath(namedGameDir) : gameFolders.empty() ? user.game : gameFolders.front();

    // The game starts in its game folder, so a relative path in its arguments lies there.
    const auto resolve = [&gameDir](std::string_view named) {
        return isAbsolute(named) ? openedPath("", named) : openedPath(gameDir, named);
    };
    // What the launch brings: its command lines' code and their argument files' (one of which may
    // name the game folder too).
    launchCode code;
    forEachLine(cmdlines, [&code](std::string_view line) {
        addLaunchCode(commandLineArguments(line), launchArgsKind::commandLine, code);
    });
    const std::string fromFiles = argFileLaunchText(cmdlines, resolve);
    forEachLine(fromFiles, [&](std::string_view line) {
        const std::vector<std::string> args = commandArguments(line);
        addLaunchCode(args, launchArgsKind::argumentFile, code);
        if (!namedGameDir.empty()) return;
        const auto at = std::find(args.begin(), args.end(), "--gameDir");
        if (at != args.end() && at + 1 != args.end()) {
            namedGameDir = *(at + 1);
            gameDir = cleanPath(namedGameDir);
        }
    });
    if (!namedGameDir.empty() && !isRemote(namedGameDir) && !isRemote(gameDir)) {
        jars.addWalk(joinPath({namedGameDir, "mods"}));
    }

    std::vector<std::string> named = code.jars;
    for (std::size_t i = 0, n = named.size(); i < n; ++i) {
        if (!named[i].starts_with('@')) continue;
        const std::string listFile = resolve(std::string_view(named[i]).substr(1));
        if (isRemote(named[i].substr(1)) || isRemote(listFile)) continue;
        for (std::string& listed : listedPaths(listFile)) {
            if (!listed.starts_with('@')) named.push_back(std::move(listed));
        }
    }
    for (const std::string& mod : code.gameMods) named.push_back(mod);
    // A named folder stands for every jar and zip below it, at any depth, as the loaders walk an
    // added folder; so does a folder that replaces the mods folder.
    std::vector<std::string> added;
    const auto addFolder = [&added](const std::string& path) {
        walkTree(path, [&added](const walkEntry& entry) {
            if (!entry.error && !entry.isDir && isArchiveName(baseName(entry.path))) added.push_back(entry.path);
        });
    };
    for (const std::string& name : named) {
        if (name.starts_with('@')) continue;
        const std::string path = resolve(name);
        if (!isRemote(path) && isFolder(path)) {
            addFolder(path);
        } else {
            added.push_back(path);
        }
    }
    for (const std::string& folder : code.modFolders) {
        const std::string path = resolve(folder);
        if (!isRemote(path)) addFolder(path);
    }
    // The version that runs: its jar in the versions folder of the game folder, of the default one, or
    // of the launcher's own folder (the official launcher's, above its assets folder).
    const std::string assets = argValue(cmdlines, "--assetsDir");
    for (const std::string& id : code.versions) {
        for (const std::string& root : {gameDir, user.game, assets.empty() ? std::string() : parentPath(cleanPath(assets))}) {
            if (!root.empty() && !isRemote(root)) jars.add(joinPath({root, "versions", id, id + ".jar"}));
        }
    }

    const std::string gameKey = pathKey(gameDir);
    std::vector<std::string> outside;
    for (const std::string& folder : outsideFolders(user)) outside.push_back(pathKey(folder));
    for (const std::string& path : added) {
        const std::string key = pathKey(path);
        if (inside(key, gameKey)) continue;
        for (const std::string& folder : outside) {
            if (inside(key, folder)) {
                emit(std::string(addedFromOutsidePrefix) + baseName(path),
                     {std::string(source::launchArg), evidenceText(baseName(path))});
                break;
            }
        }
    }
    for (const std::string& path : added) {
        if (!isRemote(path)) jars.add(path);
    }
    // The class and module path: the launcher's own libraries and the game's jar, opened as the rest.
    for (const std::string& entry : code.classPath) {
        const std::string path = resolve(entry);
        if (isRemote(path)) continue;
        if (isFolder(path)) {
            jars.addWalk(path);
        } else {
            jars.add(path);
        }
    }

    inspectAll(jars.inOrder(), emit, deadline);
}

}  // namespace

std::vector<std::string> outsideFolders(const scanFolders& user) {
    std::vector<std::string> folders;
    for (const scanFolders* home : everyHome(user)) {
        // Without a profile the environment's Downloads and Desktop are relative names, not folders.
        // A Downloads or Desktop that is the home folder itself (user-dirs.dirs says "$HOME" for a
        // folder that was missing) would make the whole home outside the game.
        if (!home->profile.empty()) {
            for (const std::string* folder : {&home->downloads, &home->desktop}) {
                if (!folder->empty() && *folder != home->profile) folders.push_back(*folder);
            }
        }
        if (!home->local.empty()) folders.push_back(joinPath({home->local, "Temp"}));
    }
    if (!user.temp.empty()) folders.push_back(user.temp);
    for (const char* var : {"TEMP", "TMP", "TMPDIR"}) {
        const std::string temp = envValue(var);
        if (!temp.empty()) folders.push_back(cleanPath(temp));
    }
    return folders;
}

installedJarKeys scanInstalledJars(const scanFolders& user, const emitFn& emit, std::chrono::milliseconds limit) {
    return installedJarsUntil(user, emit, zipClock::now() + limit);
}

void scanLaunchJars(const scanFolders& user, std::string_view cmdlines, const emitFn& emit,
                    const std::vector<std::string>& gameFolders, const installedJarKeys& installed,
                    std::chrono::milliseconds limit) {
    launchJarsUntil(user, cmdlines, emit, gameFolders, installed, zipClock::now() + limit);
}

void scanJars(const scanFolders& user, std::string_view cmdlines, const emitFn& emit,
              const std::vector<std::string>& gameFolders, std::chrono::milliseconds limit) {
    const zipClock::time_point deadline = zipClock::now() + limit;
    launchJarsUntil(user, cmdlines, emit, gameFolders, installedJarsUntil(user, emit, deadline), deadline);
}
