#include "app/run_scan.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "core/records.h"
#include "core/settings.h"
#include "core/threads.h"
#include "game/analyze.h"
#include "scan/live_probes.h"
#include "scan/recent_files.h"
#include "scan/shell_query.h"
#if VELMORA_DEEP_CHECKS
#include "game/jar_probes.h"
#include "game/memory_probe.h"
#include "game/mods.h"
#include "scan/deleted_names.h"
#include "scan/erased_traces.h"
#include "scan/resource_packs.h"
#include "sys/paths.h"
#endif
#include "scan/trace_probes.h"
#include "scan/verdict.h"

namespace {

struct stepText {
    std::int64_t progress;
    const char* text;
};

const std::array<stepText, 3> probeSteps = {{
    {12, "Açık programlar taranıyor…"},
    {45, "Açık Minecraft inceleniyor (client / mod / enjeksiyon)…"},
    {72, "Hile client izleri taranıyor…"},
}};
const stepText resultStep{92, "Sonuç hazırlanıyor…"};

// What the probes found: every finding and the game analysis. The folder walks of the third step
// may run in a task of their own, with their own findings, joined into the rest at the end.
struct probeResults {
    findingSet found;
    gameResult game;
    findingSet walked;
    bool walksBeside = false;  // the walks run in their own task, not in the third step
#if VELMORA_DEEP_CHECKS
    installedJarKeys installedJars;  // the installed game's jars that the walks listed
    findingSet inMemory;  // the memory probe's findings, from its own task
    std::jthread memory;  // declared last: joined before the findings go
#endif
};

// How many of the walks run at once: each waits on the disk far more than it works.
constexpr std::size_t walkTasks = 3;

// The trace probes that only walk and list folders, and the deep look at the installed game's jars:
// none needs a tool or an earlier result, and each reads folders of its own, so they run side by
// side, each one's findings kept apart and joined in this order: the walks in the probes' order,
// which decides where a finding that two of them give was first read (the jar look's are its own).
void runWalks(const machine& m, const emitFn& emit, [[maybe_unused]] probeResults& out) {
    const std::vector<std::function<void(const emitFn&)>> walks = {
#if VELMORA_DEEP_CHECKS
        [&](const emitFn& e) { out.installedJars = scanInstalledJars(m.folders(), e); },
#endif
        [&](const emitFn& e) { scanMinecraft(m, e); },
        [&](const emitFn& e) { scanInstalls(m, e); },
        [&](const emitFn& e) { scanPrefetch(m, e); },
        [&](const emitFn& e) { scanRecycle(m, e); },
        [&](const emitFn& e) { scanRecentFiles(m, e); },  // a file read on Linux; Windows names none
#if VELMORA_DEEP_CHECKS
        [&](const emitFn& e) { scanRecycleNames(m, e); },
#endif
    };
    std::vector<findingSet> found(walks.size());
    runJobs(walks.size(), walkTasks, [&](std::size_t i) { walks[i](found[i].emitter()); });
    for (const findingSet& walk : found) {
        for (const auto& [text, where] : walk.texts) emit(text, where);
    }
}

#if VELMORA_DEEP_CHECKS
// The running game's folders: those that its analysis told and the "--gameDir" of its command lines.
std::vector<std::string> runningGameFolders(const gameResult& game) {
    std::vector<std::string> folders = game.gameFolders;
    const std::string named = argValue(game.cmdlines, "--gameDir");
    if (!named.empty()) folders.push_back(cleanPath(named));
    return folders;
}

// The game's memory is read in a task of its own once its processes are known, beside the rest of
// the run, and joined before the verdict; without a task, at once.
void startMemoryProbe(const machine& m, probeResults& out) {
    if (out.game.processes.empty()) return;
    auto probe = [m, processes = out.game.processes, emit = out.inMemory.emitter()] { scanGameMemory(m, processes, emit); };
    try {
        out.memory = std::jthread(probe);
    } catch (const std::system_error&) {
        probe();
    }
}
#endif

// The probes of one progress step (0, 1, 2), in their order.
void runProbes(std::size_t step, const machine& m, probeResults& out) {
    const emitFn emit = out.found.emitter();
    switch (step) {
    case 0:
        scanProcesses(m, emit);
        scanCmdlines(m, emit);
        scanWindows(m, emit);
        break;
    case 1:
        out.game = analyzeMinecraft(m, emit);
#if VELMORA_DEEP_CHECKS
        startMemoryProbe(m, out);
#endif
        break;
    default:
        if (!out.walksBeside) runWalks(m, emit, out);
        scanRegistry(m, emit);
#if VELMORA_DEEP_CHECKS
        if (!out.walksBeside) scanLaunchJars(m.folders(), out.game.cmdlines, emit, out.game.gameFolders, out.installedJars);
        scanResourcePacks(m.folders(), emit, runningGameFolders(out.game));
#ifdef _WIN32
        scanErasedTraces(m, emit);  // the Linux port has no counterparts of these traces
#endif
#endif
        break;
    }
}

// How many progress steps have had their pause, for the probes that run beside them: a step's
// probes never begin before that, as in a run without tasks.
class stepsDone {
public:
    void add() {
        {
            std::lock_guard lock(mu_);
            ++count_;
        }
        changed_.notify_all();
    }
    void waitFor(std::size_t count) {
        std::unique_lock lock(mu_);
        changed_.wait(lock, [&] { return count_ >= count; });
    }

private:
    std::mutex mu_;
    std::condition_variable changed_;
    std::size_t count_ = 0;
};

}  // namespace

std::vector<std::string> findingSet::list() const {
    std::vector<std::string> out;
    for (const auto& entry : texts) out.push_back(entry.first);
    return out;
}

std::vector<evidenceRow> findingSet::evidenceRows() const {
    std::vector<evidenceRow> out;
    for (const auto& [text, where] : texts) {
        if (!where.source.empty()) out.push_back({text, where.source, where.text});
    }
    return out;
}

std::vector<toolCall> upFrontCalls(const machine& m) {
    // The queries as the probes run them, with the same mark.
    const auto shell = [&m](std::string_view query) { return toolCall{"powershell", shellArgs(query, m.runMark)}; };
    std::vector<toolCall> calls;
    // A system that tells its processes itself needs none of the process tools.
    if (!m.procTable) calls = {shell(cmdlineQuery), shell(javaQuery), {"tasklist", {"/fo", "csv", "/nh"}}};
    if (m.hasRegistry) {
        for (std::string_view key : registryKeys) calls.push_back({"reg", {"query", std::string(key), "/s"}});
    }
#if VELMORA_DEEP_CHECKS && defined(_WIN32)
    for (const traceQuery* query : {&logClearedQuery(), &prefetcherQuery(), &eventLogServiceQuery()})
        calls.push_back({std::string(query->tool), {query->args.begin(), query->args.end()}});
#endif
    return calls;
}

void runScan() {
    runScanWith(realMachine(), report, scanOptions{.toolsAtOnce = toolsAtOnce});
}

void runScanWith(const machine& given, const reportFn& send, const scanOptions& options) {
    // The run's mark, drawn here unless the machine brings one (a test's fake that knows it).
    machine m = given;
    if (m.runMark.empty()) m.runMark = drawRunMark();
    std::optional<toolRuns> early;
    probeResults probes;
    stepsDone steps;
    std::jthread walks;   // the folder walks, when they run beside everything else
    std::jthread beside;  // declared last: joined before the rest goes

    // The probes run in their order, each step's probes once that step has had its pause. With tool
    // runs side by side they run in one task beside the steps, taking the tools' outputs as they come,
    // the folder walks in another from the start, and the result step waits for both; otherwise (or
    // when no task can be had) between the steps.
    const auto probeAll = [&] {
        for (std::size_t step = 0; step < probeSteps.size(); ++step) {
            steps.waitFor(step + 1);
            runProbes(step, early->fed(), probes);
        }
    };
    for (std::size_t step = 0; step < probeSteps.size(); ++step) {
        status.show(probeSteps[step].progress, probeSteps[step].text);
        if (step == 0) {
            // Once "/status" shows the first step, so that no tool runs beside an earlier result.
            early.emplace(m, upFrontCalls(m), options.toolsAtOnce);
            if (options.toolsAtOnce > 1) {
                try {
                    walks = std::jthread([&] { runWalks(early->fed(), probes.walked.emitter(), probes); });
                    probes.walksBeside = true;
                } catch (const std::system_error&) {
                    // No task: the walks run in the third step.
                }
                try {
                    beside = std::jthread(probeAll);
                } catch (const std::system_error&) {
                    // No task: the probes run between the steps below.
                }
            }
        }
        status.pauseAfterStep();
        steps.add();
        if (!beside.joinable()) runProbes(step, early->fed(), probes);
    }
    status.set(resultStep.progress, resultStep.text);
    if (beside.joinable()) beside.join();
    if (walks.joinable()) walks.join();
    for (const auto& [text, where] : probes.walked.texts) probes.found.add(text, where);
#if VELMORA_DEEP_CHECKS
    // Beside the walks, the launch's jars wait for the installed game's, so that none is read twice.
    if (probes.walksBeside) {
        scanLaunchJars(m.folders(), probes.game.cmdlines, probes.found.emitter(), probes.game.gameFolders,
                       probes.installedJars);
    }
#endif
#if VELMORA_DEEP_CHECKS
    if (probes.memory.joinable()) probes.memory.join();
    // A game whose memory cannot be opened is told by that finding, in place of the unread game's.
    if (probes.inMemory.texts.contains(std::string(unreadMemoryFinding)))
        probes.found.texts.erase(std::string(unreadGameFinding));
    for (const auto& [text, where] : probes.inMemory.texts) probes.found.add(text, where);
#endif

    const std::vector<std::string> findings = probes.found.list();
    gameResult& game = probes.game;
    const std::string verdict = verdictOf(findings, game.notes);

    std::string name, code;
    {
        std::shared_lock lock(status.mu);
        name = status.name;
        code = status.code;
    }
    const reportResult result = send(name, code, verdict, findings, game.mc, game.mods, game.notes, probes.found.evidenceRows());

    // The whole outcome at once, so that "/status" never shows half of it; step, name and code stay.
    std::lock_guard lock(status.mu);
    status.state = "done";
    status.progress = 100;
    status.sent = result.sent;
    status.err = result.err;
    status.verdict = verdict;
    status.mc = std::move(game.mc);
    status.mods = game.mods.value_or(std::vector<std::string>{});
}
