#include "game/analyze.h"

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

// The components of a Prism Launcher or MultiMC instance ("uid" values of its mmc-pack.json beside
// the game folder), separated by spaces, the mappings left out: "net.fabricmc.intermediary" is
// also part of Quilt instances and would read as Fabric.
std::string instanceComponents(const std::string& gameFolder) {
    const std::size_t slash = gameFolder.rfind('/');
    if (slash == std::string::npos || slash == 0) return "";
    fileReader file(gameFolder.substr(0, slash) + "/mmc-pack.json");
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

// The game analysis from a process table (the Linux edition).
gameResult analyzeTable(const machine& m, const emitFn& emit) {
    const std::vector<procEntry> table = m.procTable();
    std::vector<const procEntry*> javas;
    for (const procEntry& p : table) {
        match(p.name, emit, false);
        if (isJavaName(p.name)) javas.push_back(&p);
    }
    std::string cmdlines;  // the Java command lines, one a line
    const procEntry* game = nullptr;
    const procEntry* unread = nullptr;  // a Java process whose command line could not be read
    for (const procEntry* p : javas) {
        if (p->cmdlineRead) cmdlines += p->cmdline + "\n";
        if (!game && p->cmdlineRead && namesGame(p->cmdline)) game = p;
        if (!unread && !p->cmdlineRead) unread = p;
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

    const scanFolders folders = m.folders();
    const std::string_view judged = game ? std::string_view(game->cmdline) : std::string_view(cmdlines);
    std::string kind = judged.empty() ? std::string() : launcherOf(judged);
    if (kind.empty() || kind.starts_with("Bilinmiyor")) kind = "Açık (java) — tür tam okunamadı";

    // The game folder: "--gameDir", else a wrapper's working folder, else the default one.
    std::string gameFolder = folders.game;
    if (game && argValue(game->cmdline, "--gameDir").empty() && wrapperStarted(game->cmdline) && m.procFolder) {
        const std::string folder = m.procFolder(game->pid);
        if (!folder.empty()) gameFolder = folder;
    }
    if (gameFolder != folders.game && (kind.starts_with("Açık") || kind == "Vanilla")) {
        // A wrapper's command line names no loader: the instance's components tell it.
        const std::string components = instanceComponents(gameFolder);
        const std::string fromPack = components.empty() ? std::string() : launcherOf(components);
        if (!fromPack.empty() && !fromPack.starts_with("Bilinmiyor")) kind = fromPack;
    }
    gameResult result{std::move(kind), modsOf(judged, gameFolder), std::nullopt, cmdlines};
    if (result.mods) {
        for (const std::string& mod : *result.mods) match(mod, emit, false);
    }

    const procEntry* inspected = game ? game : unread;
    if (inspected) {
        const std::vector<std::string> modules = m.listModulePaths(inspected->pid);
        if (modules.empty() && !inspected->cmdlineRead) emit(std::string(unreadGameFinding));
        std::vector<std::string> own = {runtimeFolder(inspected->exePath), posixClean(gameFolder)};
        const std::string named = argValue(inspected->cmdline, "--gameDir");
        if (!named.empty()) own.push_back(posixClean(named));
        addPathList(inspected->cmdline, "-Djava.library.path=", own);
        const std::string preload = m.procEnv ? m.procEnv(inspected->pid, "LD_PRELOAD") : std::string();
        result.notes = libraryNotes(modules, preload, own);
    }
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
