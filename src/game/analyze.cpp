#include "game/analyze.h"

#include <algorithm>
#include <set>

#include "core/unicode.h"
#include "game/injected.h"
#include "game/launcher.h"
#include "game/mods.h"
#include "sys/file_reader.h"
#include "sys/paths.h"

namespace {

bool isJava(std::string_view exeName) {
    const std::string lower = lowerText(exeName);
    return lower == "javaw.exe" || lower == "java.exe";
}

// A visible window that names the game or one of its launchers.
bool gameWindowShown(const machine& m) {
    for (const std::string& title : m.windowTitles()) {
        const std::string lower = lowerText(title);
        if (lower.find("minecraft") != std::string::npos || lower.find("lunar") != std::string::npos ||
            lower.find("badlion") != std::string::npos)
            return true;
    }
    return false;
}

bool isJavaName(std::string_view exeName) {
    const std::string lower = lowerText(exeName);
    return lower == "java" || lower == "javaw";
}

// Whether a command line names the game: its main class, a loader's or launcher's main class, or a
// game folder.
bool namesGame(std::string_view cmdline) {
    if (cmdline.find("--gameDir") != std::string_view::npos) return true;
    for (std::string_view name : gameMainClasses) {
        if (cmdline.find(name) != std::string_view::npos) return true;
    }
    return false;
}

// The launchers' wrapper classes, which hand the game its arguments on standard input and start it
// in the instance's game folder.
bool wrapperStarted(std::string_view cmdline) {
    for (std::string_view name : wrapperClasses) {
        if (cmdline.find(name) != std::string_view::npos) return true;
    }
    return false;
}

// The folders of a path list ("a:b") given to a "-Dname=" option, each cleaned.
void addPathList(std::string_view cmdline, std::string_view option, std::vector<std::string>& out) {
    for (std::size_t at = cmdline.find(option); at != std::string_view::npos; at = cmdline.find(option, at + 1)) {
        std::string_view rest = cmdline.substr(at + option.size());
        // Quoted whole ("-Dx=a b") or plain: the value ends at the closing quote or the next space.
        const bool quoted = at > 0 && cmdline[at - 1] == '"';
        rest = rest.substr(0, rest.find(quoted ? '"' : ' '));
        std::size_t begin = 0;
        while (begin <= rest.size()) {
            std::size_t end = rest.find(':', begin);
            if (end == std::string_view::npos) end = rest.size();
            const std::string_view folder = rest.substr(begin, end - begin);
            if (folder.starts_with('/')) out.push_back(posixClean(folder));
            begin = end + 1;
        }
    }
}

// The Java runtime's folder: the folder above the executable's "bin", else the executable's folder.
std::string runtimeFolder(const std::string& exePath) {
    const std::size_t slash = exePath.rfind('/');
    if (slash == std::string::npos || slash == 0) return "";
    const std::string folder = exePath.substr(0, slash);
    if (folder.ends_with("/bin")) return folder.substr(0, folder.size() - 4);
    return folder;
}

// Whether path is folder or lies inside it.
bool within(std::string_view path, std::string_view folder) {
    if (folder.empty()) return false;
    if (path == folder) return true;
    std::string prefix(folder);
    if (!prefix.ends_with('/')) prefix += '/';
    return path.starts_with(prefix);
}

// The Prism Launcher or MultiMC instance whose game folder this is: the folder above it when that
// holds the instance's mmc-pack.json or instance.cfg; empty otherwise.
std::string instanceFolderOf(const std::string& gameFolder) {
    const std::size_t slash = gameFolder.rfind('/');
    if (slash == std::string::npos || slash == 0) return "";
    const std::string instance = gameFolder.substr(0, slash);
    for (const char* file : {"/mmc-pack.json", "/instance.cfg"}) {
        fileReader reader(instance + file);
        if (reader.open()) return instance;
    }
    return "";
}

// The components of an instance ("uid" values of its mmc-pack.json), separated by spaces, the
// mappings left out: "net.fabricmc.intermediary" is also part of Quilt instances and would read as
// Fabric.
std::string instanceComponents(const std::string& instance) {
    fileReader file(instance + "/mmc-pack.json");
    if (!file.open()) return "";
    const std::string text = file.read(0, 256 * 1024);
    std::string components;
    const std::string key = "\"uid\"";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
        const std::size_t open = text.find('"', text.find(':', at + key.size()));
        if (open == std::string::npos) break;
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string uid = text.substr(open + 1, close - open - 1);
        if (uid != "net.fabricmc.intermediary") components += uid + " ";
    }
    return components;
}

// Whether a folder may count as the game's own for its libraries: never the root, nor the home or
// temporary folder or one above them (that would exempt every library there).
bool ownFolderAllowed(const std::string& folder, const scanFolders& folders) {
    if (folder.empty() || folder == "/" || within(folders.temp, folder)) return false;
    for (const scanFolders* home : everyHome(folders)) {
        if (within(home->profile, folder)) return false;
    }
    return true;
}

// Where one Java process's own libraries lie: its runtime's folder, and the natives folders that
// its command line names (java.library.path, LWJGL's library path) inside the default game
// folder, its game folder or that folder's instance.
libraryPlaces placesOf(const procEntry& p, const std::string& gameFolder, const scanFolders& folders) {
    libraryPlaces places;
    const std::string runtime = runtimeFolder(p.exePath);
    if (ownFolderAllowed(runtime, folders)) places.own.push_back(runtime);
    const std::string named = argValue(p.cmdline, "--gameDir");
    const std::string game = named.empty() ? gameFolder : posixClean(named);
    const std::vector<std::string> bases = {folders.game, game, instanceFolderOf(game)};
    std::vector<std::string> natives;
    addPathList(p.cmdline, "-Djava.library.path=", natives);
    addPathList(p.cmdline, "-Dorg.lwjgl.librarypath=", natives);
    for (const std::string& folder : natives) {
        const bool inGame = std::any_of(bases.begin(), bases.end(), [&](const std::string& b) { return within(folder, b); });
        if (inGame && ownFolderAllowed(folder, folders)) places.own.push_back(folder);
    }
    for (const std::string& temp : {folders.temp, folders.profile.empty() ? std::string() : folders.profile + "/.cache/JNA"}) {
        if (!temp.empty()) places.temp.push_back(temp);
    }
    return places;
}

// The game analysis from a process table (the Linux edition).
gameResult analyzeTable(const machine& m, const emitFn& emit) {
    const std::vector<procEntry> table = m.procTable();
    std::vector<const procEntry*> javas;
    for (const procEntry& p : table) {
        match(p.name, emit, false);
        if (isJavaName(p.name)) javas.push_back(&p);
    }
    // The Java command lines, those that name the game first, one a line; no line break after the
    // last, so that a "--gameDir" at its very end reads whole.
    std::vector<const procEntry*> games, others;
    for (const procEntry* p : javas) {
        if (p->cmdlineRead) (namesGame(p->cmdline) ? games : others).push_back(p);
    }
    std::string cmdlines, gameCmdlines;
    for (const procEntry* p : games) gameCmdlines += (gameCmdlines.empty() ? "" : "\n") + p->cmdline;
    cmdlines = gameCmdlines;
    for (const procEntry* p : others) cmdlines += (cmdlines.empty() ? "" : "\n") + p->cmdline;
    // The options that Java takes from its environment (agents, added mods) count as the command
    // line's: they are in no /proc/PID/cmdline.
    if (m.procEnv) {
        for (const procEntry* p : games) {
            for (const char* var : {"JAVA_TOOL_OPTIONS", "JDK_JAVA_OPTIONS", "_JAVA_OPTIONS"}) {
                const std::string options = m.procEnv(p->pid, var);
                if (!options.empty()) cmdlines += "\n" + options;
            }
        }
    }
    if (!cmdlines.empty()) match(cmdlines, emit, false);

    if (javas.empty()) {
        if (gameWindowShown(m)) {
            emit(std::string(hiddenGameFinding));
            return {"Minecraft açık görünüyor ama işlem GİZLİ — client işlemini gizliyor olabilir (şüpheli)",
                    std::nullopt, std::nullopt, cmdlines};
        }
        return {"Minecraft açık değil (java/javaw bulunamadı)", std::nullopt, std::nullopt, cmdlines};
    }

    // The game's command lines judged together, as every Java command line is where none names it.
    const scanFolders folders = m.folders();
    const std::string judged = games.empty() ? cmdlines : gameCmdlines;
    std::string kind = judged.empty() ? std::string() : launcherOf(judged);
    if (kind.empty() || kind.starts_with("Bilinmiyor")) kind = "Açık (java) — tür tam okunamadı";

    // The game folder: the first "--gameDir" of those command lines, each read on its own, else the
    // working folder of a launcher's wrapper when that is an instance's game folder, else the
    // default one.
    std::string named;
    for (const procEntry* p : games.empty() ? others : games) {
        named = argValue(p->cmdline, "--gameDir");
        if (!named.empty()) break;
    }
    std::string gameFolder = named.empty() ? folders.game : posixClean(named);
    if (named.empty() && m.procFolder) {
        for (const procEntry* g : games) {
            if (!wrapperStarted(g->cmdline)) continue;
            const std::string folder = m.procFolder(g->pid);
            if (!folder.empty() && !instanceFolderOf(folder).empty()) {
                gameFolder = folder;
                break;
            }
        }
    }
    if (kind.starts_with("Açık") || kind == "Vanilla") {
        // A wrapper's command line names no loader: the instance's components tell it.
        const std::string instance = instanceFolderOf(gameFolder);
        const std::string components = instance.empty() ? std::string() : instanceComponents(instance);
        const std::string fromPack = components.empty() ? std::string() : launcherOf(components);
        if (!fromPack.empty() && !fromPack.starts_with("Bilinmiyor")) kind = fromPack;
    }
    gameResult result{std::move(kind), modsOf("", gameFolder), std::nullopt, cmdlines};
    if (result.mods) {
        for (const std::string& mod : *result.mods) match(mod, emit, false);
    }

    // The libraries of every process of the game (a decoy cannot take its place), else of the first
    // Java process. A game whose code cannot be read (another user's, or one that made itself
    // unreadable) is a soft finding, as is a Java process that tells nothing at all.
    std::vector<const procEntry*> inspected = games;
    if (inspected.empty()) inspected.push_back(javas.front());
    std::vector<std::string> notes;
    std::set<std::string> noted;
    bool unreadable = false;
    for (const procEntry* p : inspected) {
        const std::vector<std::string> modules = m.listModulePaths(p->pid);
        if (modules.empty()) {
            unreadable = unreadable || !p->cmdlineRead || namesGame(p->cmdline);
            continue;
        }
        const std::string preload = m.procEnv ? m.procEnv(p->pid, "LD_PRELOAD") : std::string();
        if (const auto found = libraryNotes(modules, preload, placesOf(*p, gameFolder, folders))) {
            for (const std::string& note : *found) {
                if (noted.insert(note).second) notes.push_back(note);
            }
        }
    }
    if (unreadable) emit(std::string(unreadGameFinding));
    if (!notes.empty()) result.notes = std::move(notes);
    return result;
}

}  // namespace

runResult javaCmdlines(const machine& m) {
    return m.run("powershell", {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", std::string(javaQuery)});
}

gameResult analyzeMinecraft(const machine& m, const emitFn& emit) {
    if (m.procTable) return analyzeTable(m, emit);
    bool javaSeen = false;
    std::uint32_t gamePid = 0;  // the first Java process in snapshot order
    for (const procInfo& p : m.listProcs()) {
        match(p.name, emit, false);
        if (isJava(p.name)) {
            javaSeen = true;
            if (gamePid == 0) gamePid = p.pid;
        }
    }

    const runResult query = javaCmdlines(m);
    // No Java process prints nothing: only a PowerShell that did not start or hung was blinded.
    emitBlinded(m, "powershell", query, false, emit);
    const std::string& cmdlines = query.output;
    if (!cmdlines.empty()) match(cmdlines, emit, false);

    // A game window without any Java process: the client hides its process.
    if (!javaSeen && trimSpace(cmdlines).empty()) {
        if (gameWindowShown(m)) {
            emit(std::string(hiddenGameFinding));
            return {"Minecraft açık görünüyor ama işlem GİZLİ — client işlemini gizliyor olabilir (şüpheli)",
                    std::nullopt, std::nullopt, cmdlines};
        }
        return {"Minecraft açık değil (java/javaw bulunamadı)", std::nullopt, std::nullopt, cmdlines};
    }

    std::string kind = cmdlines.empty() ? std::string() : launcherOf(cmdlines);
    if (kind.empty() || kind.starts_with("Bilinmiyor")) kind = "Açık (javaw.exe) — tür tam okunamadı";

    gameResult result{std::move(kind), modsOf(cmdlines, m.folders().game), std::nullopt, cmdlines};
    if (result.mods) {
        for (const std::string& mod : *result.mods) match(mod, emit, false);
    }
    if (gamePid != 0) {
        const std::vector<std::string> modules = m.listModulePaths(gamePid);
        // A running Java process always has modules: an empty list is one that could not be read.
        if (modules.empty() && trimSpace(cmdlines).empty()) emit(std::string(unreadGameFinding));
        result.notes = injectedNotes(modules);
    }
    return result;
}
