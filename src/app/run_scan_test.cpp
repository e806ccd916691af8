#include "app/run_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "core/records.h"
#include "game/analyze.h"
#include "scan/live_probes.h"
#include "scan/scan_test_support.h"
#include "scan/trace_probes.h"
#if VELMORA_DEEP_CHECKS
#include "scan/erased_traces.h"
#endif
#include "support/deadline.h"
#include "support/fixture_tools.h"
#include "support/stand_in.h"
#include "sys/files.h"
#if VELMORA_DEEP_CHECKS
#include "support/zip_writer.h"
#endif

namespace fs = std::filesystem;

namespace {

using texts = std::vector<std::string>;

struct statusSeen {
    std::string state;
    std::int64_t progress;
    std::string step;
    std::string verdict;
    bool operator==(const statusSeen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const statusSeen& s) {
    return os << '{' << s.state << ' ' << s.progress << ' ' << s.step << ' ' << s.verdict << '}';
}

statusSeen snapshot() {
    std::lock_guard lock(status.mu);
    return {status.state, status.progress, status.step, status.verdict};
}

// What the run handed to the report.
struct reportCall {
    std::string name, code, verdict;
    texts findings;
    std::string mc;
    std::optional<texts> mods, notes;
    statusSeen during;
};

// A machine and a user whose folders all lie in one temporary tree, so the real PC is not read.
class RunScan : public ::testing::Test {
protected:
    void SetUp() override {
        resetRecordsForTest();
        status.pause = std::chrono::milliseconds(0);
        {
            std::lock_guard lock(status.mu);
            status.name = "Steve";
            status.code = "123456";
        }
        fake.onRun = [this](const std::string&) {
            std::lock_guard lock(seenMu);
            seen.push_back(snapshot());
        };
    }
    void TearDown() override { resetRecordsForTest(); }

    fs::path at(const std::string& rel) const { return dir.path() / toFsPath(rel); }

    std::vector<std::vector<evidenceRow>> evidence;  // what each report was given, by call

    reportFn recorder(reportResult result) {
        return [this, result](const std::string& name, const std::string& code, const std::string& verdict,
                              const texts& findings, const std::string& mc, const std::optional<texts>& mods,
                              const std::optional<texts>& notes, const std::vector<evidenceRow>& where) {
            calls.push_back({name, code, verdict, findings, mc, mods, notes, snapshot()});
            evidence.push_back(where);
            return result;
        };
    }

    tempDir dir;
    scopedEnv appdata{"APPDATA", fromFsPath(at("roaming"))};
    scopedEnv profile{"USERPROFILE", fromFsPath(at("home"))};
    scopedEnv local{"LOCALAPPDATA", fromFsPath(at("local"))};
    scopedEnv systemRoot{"SystemRoot", fromFsPath(at("windows"))};
    // The Program Files folder that the fake modules name (a library there is no player's file).
    scopedEnv programFiles{"ProgramFiles", "C:\\Program Files"};
    scopedEnv programFilesX86{"ProgramFiles(x86)", std::nullopt};
    scopedEnv programW6432{"ProgramW6432", std::nullopt};
    scopedEnv xdgData{"XDG_DATA_HOME", fromFsPath(at("data"))};
    fakeMachine fake;
    std::mutex seenMu;
    std::vector<statusSeen> seen;  // the status at each tool run
    std::vector<reportCall> calls;
};

std::set<std::string> asSet(const texts& t) { return {t.begin(), t.end()}; }

TEST_F(RunScan, StepsFindingsVerdictReportAndFinalUpdate) {
    // "vape" three ways: the process list, a command line and the game analysis's process names.
    fake.outputs["tasklist|/fo|csv|/nh"] = recorded("tasklist.csv");
    fake.runMark = testMark;
    fake.outputs[shellKey(cmdlineQuery, testMark)] = withMark(recorded("powershell-cmdlines.txt"), testMark);
    // The game's Java command line, the fixture's last line, as the game analysis's query lists it.
    const std::string listing = recorded("powershell-cmdlines.txt");
    const std::vector<std::string_view> lines = splitLines(listing);
    fake.outputs[shellKey(javaQuery, testMark)] = withMark(std::string(lines[lines.size() - 2]) + "\n", testMark);
    fake.outputs["reg|query|" + std::string(registryKeys[0]) + "|/s"] = recorded("reg-muicache.txt");
    fake.procs = {{4, "System"}, {7344, "Vape.exe"}};
    fake.titles = {"AutoHotkey Help"};
    writeFile(at("roaming/.minecraft/mods/Wurst-Client.jar"), "");
    writeFile(at("home/Desktop/Vape Lite.lnk"), "");
    writeFile(at("windows/Prefetch/NOVOLINE.EXE-11223344.pf"), "");
#ifndef _WIN32
    writeFile(at("data/Trash/files/wurst/wurst.jar"), "");
    writeFile(at("data/Trash/info/x.jar.trashinfo"), "[Trash Info]\nPath=/home/steve/Slinky%20v2.jar\n");
    // The same program among the files last opened: read before the trash's names.
    writeFile(at("data/recently-used.xbel"), "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"
                                             "  <bookmark href=\"file:///home/steve/Slinky%20v2.jar\"/>\n</xbel>\n");
#endif

    runScanWith(fake.seam(), recorder({false, "HTTP 503 bakım"}), scanOptions{.toolsAtOnce = 1});

    // One after another, the tools ran at their steps: the live probes at 12, the game analysis at
    // 45, the traces at 72.
    ASSERT_FALSE(seen.empty());
    const statusSeen step12{"scanning", 12, "Açık programlar taranıyor…", ""};
    const statusSeen step45{"scanning", 45, "Açık Minecraft inceleniyor (client / mod / enjeksiyon)…", ""};
    const statusSeen step72{"scanning", 72, "Hile client izleri taranıyor…", ""};
    ASSERT_GE(fake.calls.size(), 4u);
    EXPECT_EQ(fake.calls.front(), "tasklist|/fo|csv|/nh");
    EXPECT_EQ(seen.front(), step12);
    for (std::size_t i = 0; i < fake.calls.size(); ++i) {
        if (fake.calls[i].starts_with("powershell") && fake.calls[i].find("Where-Object") != std::string::npos) {
            EXPECT_EQ(seen[i], step45) << fake.calls[i];
        }
        if (fake.calls[i].starts_with("reg|")) {
            EXPECT_EQ(seen[i], step72) << fake.calls[i];
        }
    }
    const std::string lastRegistryQuery = "reg|query|" + std::string(registryKeys.back()) + "|/s";
#if defined(_WIN32) && VELMORA_DEEP_CHECKS
    // The erased-traces queries come after the existing trace probes, in the same step.
    const std::vector<const traceQuery*> erased = {&logClearedQuery(), &eventLogServiceQuery(), &prefetcherQuery()};
    ASSERT_GE(fake.calls.size(), erased.size() + 1);
    const std::size_t first = fake.calls.size() - erased.size();
    EXPECT_EQ(fake.calls[first - 1], lastRegistryQuery);
    for (std::size_t i = 0; i < erased.size(); ++i) {
        const traceQuery& q = *erased[i];
        EXPECT_EQ(fake.calls[first + i],
                  fakeMachine::key(std::string(q.tool), std::vector<std::string>(q.args.begin(), q.args.end())));
        EXPECT_EQ(seen[first + i], step72) << fake.calls[first + i];
    }
#else
    EXPECT_EQ(fake.calls.back(), lastRegistryQuery);
#endif

    ASSERT_EQ(calls.size(), 1u);
    const reportCall& sent = calls[0];
    EXPECT_EQ(sent.during, (statusSeen{"scanning", 92, "Sonuç hazırlanıyor…", ""}));
    EXPECT_EQ(sent.name, "Steve");
    EXPECT_EQ(sent.code, "123456");
    std::set<std::string> expected = {"vape", "vapelite", "~autohotkey", "wurst", hist("vape lite"),
                                      hist("novoline"), hist("liquidbounce")};
#ifndef _WIN32
    expected.insert(hist("wurst"));
    expected.insert(hist("slinky"));  // the files last opened, and the original name recorded in the trash
#endif
    EXPECT_EQ(asSet(sent.findings), expected);
    EXPECT_EQ(sent.findings.size(), expected.size()) << "each finding once";
    EXPECT_EQ(sent.verdict, "cheat");
    // Each finding with the first place it was read: the source and the item itself.
    ASSERT_EQ(evidence.size(), 1u);
    std::map<std::string, evidenceRow> where;
    for (const evidenceRow& row : evidence[0]) EXPECT_TRUE(where.emplace(row.finding, row).second) << row.finding;
    EXPECT_EQ(where.size(), sent.findings.size());
    const auto expectRow = [&](const std::string& finding, const std::string& src, const std::string& text) {
        ASSERT_TRUE(where.count(finding)) << finding;
        EXPECT_EQ(where[finding].source, src) << finding;
        EXPECT_EQ(where[finding].text, text) << finding;
    };
    expectRow("vape", "süreç", "ad: Vape.exe");
    expectRow("wurst", "dosya", "ad: Wurst-Client.jar");
    expectRow("~autohotkey", "pencere", "ad: AutoHotkey Help");
    expectRow(hist("novoline"), "Prefetch", "ad: NOVOLINE.EXE-11223344.pf");
    expectRow(hist("vape lite"), "dosya", "ad: Vape Lite.lnk");
#ifndef _WIN32
    expectRow(hist("slinky"), "son dosyalar", "ad: Slinky v2.jar");
#endif

    const gameResult game = [&] {
        findingLog ignored;
        return analyzeMinecraft(fake.seam(), ignored.emitter());
    }();
    EXPECT_EQ(sent.mc, game.mc);
    EXPECT_EQ(sent.mods, game.mods);
    EXPECT_EQ(sent.notes, game.notes);

    std::lock_guard lock(status.mu);
    EXPECT_EQ(status.state, "done");
    EXPECT_EQ(status.progress, 100);
    EXPECT_EQ(status.step, "Sonuç hazırlanıyor…");
    EXPECT_FALSE(status.sent);
    EXPECT_EQ(status.err, "HTTP 503 bakım");
    EXPECT_EQ(status.verdict, "cheat");
    EXPECT_EQ(status.mc, game.mc);
    EXPECT_EQ(status.mods, game.mods.value_or(texts{}));
    EXPECT_EQ(status.name, "Steve");
    EXPECT_EQ(status.code, "123456");
}

TEST_F(RunScan, NothingFoundIsCleanWithAnEmptyList) {
    runScanWith(fake.seam(), recorder({true, ""}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].findings.empty());
    EXPECT_EQ(calls[0].verdict, "clean");
    EXPECT_FALSE(calls[0].mods.has_value());
    EXPECT_FALSE(calls[0].notes.has_value());
    std::lock_guard lock(status.mu);
    EXPECT_EQ(status.state, "done");
    EXPECT_TRUE(status.sent);
    EXPECT_EQ(status.err, "");
    EXPECT_EQ(status.verdict, "clean");
    EXPECT_TRUE(status.mods.empty());
}

TEST_F(RunScan, ModuleNotesOfTheGameReachTheVerdictAndTheReport) {
    // The game's process has modules in odd places; none of them is a finding of the run.
    const std::string tempDll = "C:\\Users\\Steve\\AppData\\Local\\Temp\\vape.dll";
    const std::string downloadsDll = "C:\\Users\\Steve\\Downloads\\helper.dll";
    const struct {
        texts modules;
        texts notes;
        const char* verdict;
    } cases[] = {
        {{"C:\\Program Files\\Java\\bin\\jvm.dll", tempDll, downloadsDll},
         {"enjekte dll: vape.dll", "? dll: helper.dll  (" + downloadsDll + ")"}, "cheat"},
        {{downloadsDll}, {"? dll: helper.dll  (" + downloadsDll + ")"}, "suspicious"},
    };
    for (const auto& c : cases) {
        calls.clear();
        fake.procs = {{4, "System"}, {9120, "javaw.exe"}};
        fake.modules = {{9120, c.modules}};
        runScanWith(fake.seam(), recorder({true, ""}));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].findings.empty()) << c.verdict;
        EXPECT_EQ(calls[0].notes, std::optional<texts>(c.notes));
        EXPECT_EQ(calls[0].verdict, c.verdict);
        std::lock_guard lock(status.mu);
        EXPECT_EQ(status.verdict, c.verdict);
    }
}

TEST_F(RunScan, OnlySoftFindingsAreSuspicious) {
    fake.titles = {"AutoHotkey Help", "macro.ahk - Notepad"};
    runScanWith(fake.seam(), recorder({true, ""}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(asSet(calls[0].findings), (std::set<std::string>{"~autohotkey", "~ahk"}));
    EXPECT_EQ(calls[0].verdict, "suspicious");
}

TEST_F(RunScan, OneGameFolderReachedTwiceGivesEachFindingOnce) {
    writeFile(at("same/.minecraft/mods/Wurst-Client.jar"), "");
    scopedEnv sameAppdata("APPDATA", fromFsPath(at("same")));
    scopedEnv sameProfile("USERPROFILE", fromFsPath(at("same")));
    runScanWith(fake.seam(), recorder({true, ""}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].findings, (texts{"wurst"}));
    EXPECT_EQ(calls[0].verdict, "cheat");
}

TEST_F(RunScan, AnEarlierResultStaysVisibleUntilTheFinalUpdate) {
    {
        std::lock_guard lock(status.mu);
        status.state = "done";
        status.progress = 100;
        status.verdict = "cheat";
        status.mc = "önceki";
        status.sent = false;
        status.err = "baglanti: zaman aşımı";
    }
    runScanWith(fake.seam(), recorder({true, ""}));
    ASSERT_FALSE(seen.empty());
    for (const statusSeen& s : seen) {
        EXPECT_EQ(s.state, "scanning");
        EXPECT_EQ(s.verdict, "cheat");
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].during.verdict, "cheat");
    std::lock_guard lock(status.mu);
    EXPECT_EQ(status.verdict, "clean");
    EXPECT_NE(status.mc, "önceki");
    EXPECT_TRUE(status.sent);
    EXPECT_EQ(status.err, "");
}

#if VELMORA_DEEP_CHECKS
TEST_F(RunScan, ARenamedClientJarIsCheatByItsContents) {
    writeFile(at("roaming/.minecraft/mods/Sodium.jar"),
              makeJar({"net/wurstclient/WurstClient.class"}, "fabric.mod.json", "{\"id\": \"wurst\"}"));
    runScanWith(fake.seam(), recorder({true, ""}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].findings, (texts{"wurst (jar içeriği: Sodium.jar)"}));
    EXPECT_EQ(calls[0].verdict, "cheat");
    std::lock_guard lock(status.mu);
    EXPECT_EQ(status.state, "done");
    EXPECT_EQ(status.verdict, "cheat");
}

// A game's memory as a fake reader gives it: one piece of native memory holding a HotSpot symbol of
// name (the name at 6 modulo 8) and an empty heap, or an answer that it cannot be read.
machine withGameMemory(machine m, std::uint32_t gamePid, std::string_view name, memoryAccess access,
                       std::vector<memoryLimits>* asked, const std::function<void()>& whileReading = {}) {
    m.readMemory = [=](std::uint32_t pid, const memoryLimits& limits, const memoryPieceFn& piece) {
        if (asked) asked->push_back(limits);
        if (whileReading) whileReading();
        if (pid != gamePid || access != memoryAccess::read) return memoryReading{pid == gamePid ? access : memoryAccess::gone};
        if (limits.part == memoryPart::heap) return memoryReading{memoryAccess::read};
        const std::string bytes = std::string{'\x01', '\0', '\xc7', '\x93', static_cast<char>(name.size()), '\0'} +
                                  std::string(name) + std::string(600, '\0');
        piece(0x7f0000001000, bytes);
        return memoryReading{memoryAccess::read, bytes.size()};
    };
    return m;
}

// The game's memory is read beside the rest of the run: the reading is still going when the run
// reaches its result step, and what it finds reaches the verdict and the report.
TEST_F(RunScan, AClientInTheGamesMemoryIsReadBesideTheRestAndReachesTheVerdict) {
    const std::string gameLine = "\"C:\\Java\\bin\\javaw.exe\" -Xmx2G -cp x net.minecraft.client.main.Main --version 1.20.1";
    fake.runMark = testMark;
    fake.outputs[shellKey(javaQuery, testMark)] = withMark(gameLine + "\r\n", testMark);
    fake.procs = {{4, "System"}, {9120, "javaw.exe"}};
    fake.modules[9120] = {"C:\\Java\\bin\\javaw.exe", "C:\\Windows\\System32\\ntdll.dll"};
    // The game's own command line, as its process parameters tell it.
    machine seam = fake.seam();
    seam.procCmdline = [gameLine](std::uint32_t pid) { return pid == 9120 ? std::optional<std::string>(gameLine) : std::nullopt; };
    for (const int atOnce : {8, 1}) {
        calls.clear();
        evidence.clear();
        std::vector<memoryLimits> asked;
        bool resultStepSeen = false;
        const machine m = withGameMemory(seam, 9120, "net/wurstclient/WurstClient", memoryAccess::read, &asked, [&] {
            resultStepSeen = waitUntil([] { return snapshot().progress == 92; });
        });
        runScanWith(m, recorder({true, ""}), scanOptions{.toolsAtOnce = atOnce});
        ASSERT_EQ(calls.size(), 1u) << atOnce;
        EXPECT_EQ(calls[0].findings, texts{"wurst (oyunun belleğinde)"}) << atOnce;
        EXPECT_EQ(calls[0].verdict, "cheat") << atOnce;
        EXPECT_TRUE(resultStepSeen) << "the run waited for the memory before its result step; tools at once: " << atOnce;
        // The report's evidence: the memory, and the symbol that showed the client.
        ASSERT_EQ(evidence.size(), 1u) << atOnce;
        ASSERT_EQ(evidence[0].size(), 1u) << atOnce;
        EXPECT_EQ(evidence[0][0].finding, "wurst (oyunun belleğinde)");
        EXPECT_EQ(evidence[0][0].source, "bellek");
        EXPECT_EQ(evidence[0][0].text, "net/wurstclient/WurstClient");
        // The native memory, then the heap, each told the heap's size.
        ASSERT_EQ(asked.size(), 2u) << atOnce;
        EXPECT_EQ(asked[0].part, memoryPart::native);
        EXPECT_EQ(asked[1].part, memoryPart::heap);
        EXPECT_EQ(asked[0].heapBytes, 2ull << 30);
        EXPECT_EQ(asked[1].heapBytes, 2ull << 30);
    }
}

// A game whose memory cannot be opened gives that finding in place of the unread game's; where the
// system forbids the reading (Linux), the unread game's stays alone; no game, no reading.
TEST_F(RunScan, AGameWhoseMemoryCannotBeOpenedIsToldByThatFindingAlone) {
    fake.procs = {{4, "System"}, {9120, "javaw.exe"}};  // no modules, no command line: unread
    const struct {
        memoryAccess access;
        texts findings;
    } cases[] = {
        {memoryAccess::denied, {"~Minecraft belleği okunamadı"}},
        {memoryAccess::forbidden, {std::string(unreadGameFinding)}},
        {memoryAccess::gone, {std::string(unreadGameFinding)}},
    };
    for (const auto& c : cases) {
        calls.clear();
        runScanWith(withGameMemory(fake.seam(), 9120, "", c.access, nullptr), recorder({true, ""}));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].findings, c.findings);
        EXPECT_EQ(calls[0].verdict, "suspicious");
    }
    calls.clear();
    fake.procs = {{4, "System"}};
    std::vector<memoryLimits> asked;
    runScanWith(withGameMemory(fake.seam(), 9120, "net/wurstclient/WurstClient", memoryAccess::read, &asked), recorder({true, ""}));
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].verdict, "clean");
}

// The real reader over a running stand-in of the game whose client lives only in its memory.
TEST_F(RunScan, AClientHeldOnlyInTheRunningGamesMemoryIsFound) {
    const standInProcess game(toolPath("velmora-test-game-memory"),
                              {"--native", "4", "--heap", "32", "--symbol", "meteordevelopment/meteorclient/MeteorClient"});
    ASSERT_TRUE(game.ready()) << game.firstLine();
    fake.runMark = testMark;
    fake.outputs[shellKey(javaQuery, testMark)] = withMark("javaw.exe -Xmx32m -cp x net.minecraft.client.main.Main\r\n", testMark);
    fake.procs = {{4, "System"}, {game.pid(), "javaw.exe"}};
    machine m = fake.seam();
    m.readMemory = realMachine().readMemory;
    m.listModulePaths = realMachine().listModulePaths;  // the stand-in's own code is readable
    runScanWith(m, recorder({true, ""}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].findings, texts{"meteor (oyunun belleğinde)"});
    EXPECT_EQ(calls[0].verdict, "cheat");
}

TEST_F(RunScan, CleanAndBrokenJarsLeaveTheScanCleanAndDone) {
    const std::string sodium = makeJar({"net/caffeinemc/mods/sodium/client/SodiumClientMod.class"}, "fabric.mod.json",
                                       "{\"id\": \"sodium\"}");
    const std::string client = makeJar({"meteordevelopment/meteorclient/MeteorClient.class"});
    writeFile(at("roaming/.minecraft/mods/sodium-fabric-0.5.8.jar"), sodium);
    writeFile(at("roaming/.minecraft/mods/iris.jar"), makeJar({"net/irisshaders/iris/Iris.class"}, "fabric.mod.json", "{\"id\": \"iris\"}"));
    writeFile(at("roaming/.minecraft/mods/truncated.jar"), client.substr(0, client.size() - 10));
    writeFile(at("roaming/.minecraft/mods/broken.jar"), "PK\x05\x06" + std::string(18, '\xFF'));
    writeFile(at("home/.minecraft/versions/1.20.1/1.20.1.jar"), makeJar({"net/minecraft/client/main/Main.class"}));
    runScanWith(fake.seam(), recorder({true, ""}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].findings.empty());
    EXPECT_EQ(calls[0].verdict, "clean");
    std::lock_guard lock(status.mu);
    EXPECT_EQ(status.state, "done");
    EXPECT_EQ(status.verdict, "clean");
}

// An x-ray pack of the running game's own folder, named only by the game's command line.
TEST_F(RunScan, AnXrayPackOfTheRunningGameIsCheat) {
    fake.procs = {{7344, "javaw.exe"}};
    fake.modules[7344] = {"C:\\Java\\bin\\javaw.exe", "C:\\Windows\\System32\\ntdll.dll"};
    fake.runMark = testMark;
    fake.outputs[shellKey(javaQuery, testMark)] = withMark(
        "\"C:\\Java\\bin\\javaw.exe\" net.minecraft.client.main.Main --gameDir \"" + fromFsPath(at("games/smp")) + "\"\r\n", testMark);
    writeFile(at("games/smp/resourcepacks/XRay-1.20.zip"), makeZip({{"pack.mcmeta", "{}"}}));
    writeFile(at("roaming/.minecraft/resourcepacks/Faithful 32x - 1.20.4.zip"), makeZip({{"pack.mcmeta", "{}"}}));
    runScanWith(fake.seam(), recorder({true, ""}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].findings, (texts{"xray (kaynak paketi)"}));
    EXPECT_EQ(calls[0].verdict, "cheat");
}
#endif

}  // namespace

// Tool runs that the test holds until it lets them end, one at a time, in the order they began or
// in the reverse one; every other run passes at once. Records each start and end.
class heldRuns {
public:
    explicit heldRuns(std::set<std::string> keys) : held_(std::move(keys)) {}

    // The fake machine's onRun.
    void run(const std::string& key) {
        std::unique_lock lock(mu_);
        events_.push_back("start " + key);
        if (!held_.contains(key)) return;
        started_.push_back(key);
        changed_.notify_all();
        waitWithin(changed_, lock, [&] { return released_.contains(key); }, "the release of " + key);
        events_.push_back("end " + key);
        ended_.insert(key);
        changed_.notify_all();
    }

    // Waits until every held run has begun, then lets them end one after another; false when they
    // did not all begin within the bound.
    bool release(bool reverse) {
        std::unique_lock lock(mu_);
        if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return started_.size() == held_.size(); }))
            return false;
        std::vector<std::string> order = started_;
        if (reverse) std::reverse(order.begin(), order.end());
        for (const std::string& key : order) {
            released_.insert(key);
            changed_.notify_all();
            waitWithin(changed_, lock, [&] { return ended_.contains(key); }, "the end of " + key);
        }
        return true;
    }

    std::vector<std::string> events() {
        std::lock_guard lock(mu_);
        return events_;
    }

private:
    std::mutex mu_;
    std::condition_variable changed_;
    const std::set<std::string> held_;
    std::vector<std::string> started_, events_;
    std::set<std::string> released_, ended_;
};

std::size_t indexOf(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), item) - list.begin());
}

TEST_F(RunScan, ToolsEndingInAnyOrderGiveTheSameReportAndSteps) {
    fake.runMark = testMark;
    const std::string cmdlineKey = shellKey(cmdlineQuery, testMark);
    const std::string javaKey = shellKey(javaQuery, testMark);
    const std::string wmicKey = "wmic|process|get|CommandLine";
    fake.outputs["tasklist|/fo|csv|/nh"] = recorded("tasklist.csv");
    fake.outputs[cmdlineKey] = withMark(" \r\n \r\n", testMark);  // blank: the listing comes from wmic
    fake.outputs[wmicKey] = recorded("wmic-cmdlines.utf16le.bin");
    fake.outputs[javaKey] = withMark("\"C:\\Java\\bin\\javaw.exe\" -Xmx4G net.fabricmc.loader.impl.launch.knot.KnotClient"
                                     " --gameDir \"" + fromFsPath(at("game")) + "\"\r\n",
                                     testMark);
    fake.outputs["reg|query|" + std::string(registryKeys[0]) + "|/s"] = recorded("reg-muicache.txt");
    fake.outputs["reg|query|" + std::string(registryKeys[1]) + "|/s"] = recorded("reg-recentdocs.txt");
    fake.procs = {{4, "System"}, {7344, "javaw.exe"}};
    fake.titles = {"Minecraft 1.20.1", "AutoHotkey Help"};
    writeFile(at("game/mods/sodium-fabric-0.5.8.jar"), "");
    writeFile(at("game/mods/Meteor-Client.jar"), "");
    writeFile(at("home/Desktop/Vape Lite.lnk"), "");
    status.pause = std::chrono::milliseconds(100);  // long enough for the polling below to see every step

    std::set<std::string> upFront;
    const std::vector<toolCall> ahead = upFrontCalls(fake.seam());
    for (const toolCall& c : ahead) upFront.insert(fakeMachine::key(c.tool, c.args));
    EXPECT_EQ(upFront.size(), ahead.size()) << "each call once";
    ASSERT_GE(upFront.size(), 5u);
    // The tasks take the calls in their order: those that begin at once are held, the rest begin as
    // tasks come free.
    constexpr int atOnce = 8;
    std::set<std::string> held;
    for (std::size_t i = 0; i < ahead.size() && i < static_cast<std::size_t>(atOnce); ++i)
        held.insert(fakeMachine::key(ahead[i].tool, ahead[i].args));

    struct outcome {
        std::vector<statusSeen> steps;  // each distinct status that polling saw, from the first step on
        reportCall sent;
        std::vector<std::string> calls;  // every tool run, sorted
        std::vector<std::string> events;
    };
    // One run: side by side with the held runs let go in order or reversed, or one after another.
    const auto scanOnce = [&](std::optional<bool> reverse) {
        outcome out;
        resetRecordsForTest();
        {
            std::lock_guard lock(status.mu);
            status.name = "Steve";
            status.code = "123456";
        }
        fake.calls.clear();
        calls.clear();
        heldRuns holding(reverse ? held : std::set<std::string>{});
        fake.onRun = [&holding](const std::string& key) { holding.run(key); };
        const scanOptions options{.toolsAtOnce = reverse ? atOnce : 1};
        std::thread scan([&] { runScanWith(fake.seam(), recorder({true, ""}), options); });
        bool allBegan = true;
        std::thread releaser([&] { allBegan = holding.release(reverse.value_or(false)); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const statusSeen now = snapshot();
            if (now.state != "idle" && (out.steps.empty() || !(out.steps.back() == now))) out.steps.push_back(now);
            if (now.state == "done") break;
            std::this_thread::yield();
        }
        joinWithin(scan, "the scan run");
        joinWithin(releaser, "the releaser");
        EXPECT_TRUE(allBegan) << "every tool run held began before any of them ended";
        EXPECT_EQ(calls.size(), 1u);
        if (!calls.empty()) out.sent = calls[0];
        out.sent.during = {};
        out.calls = fake.calls;
        std::sort(out.calls.begin(), out.calls.end());
        out.events = holding.events();
        return out;
    };

    const outcome inOrder = scanOnce(false);
    const outcome reversed = scanOnce(true);
    const outcome oneByOne = scanOnce(std::nullopt);

    const std::vector<statusSeen> steps = {
        {"scanning", 12, "Açık programlar taranıyor…", ""},
        {"scanning", 45, "Açık Minecraft inceleniyor (client / mod / enjeksiyon)…", ""},
        {"scanning", 72, "Hile client izleri taranıyor…", ""},
        {"scanning", 92, "Sonuç hazırlanıyor…", ""},
        {"done", 100, "Sonuç hazırlanıyor…", "cheat"},
    };
    for (const outcome* o : {&inOrder, &reversed, &oneByOne}) {
        EXPECT_EQ(o->steps, steps);
        EXPECT_EQ(o->sent.name, "Steve");
        EXPECT_EQ(o->sent.findings, oneByOne.sent.findings);
        EXPECT_EQ(o->sent.verdict, "cheat");
        EXPECT_EQ(o->sent.mc, "Fabric (modlu)");
        EXPECT_EQ(o->sent.mods, (texts{"Meteor-Client.jar", "sodium-fabric-0.5.8.jar"}));
        EXPECT_EQ(o->sent.notes, oneByOne.sent.notes);
        // Each tool ran once, the same ones as one after another: wmic too, since PowerShell gave nothing.
        EXPECT_EQ(o->calls, oneByOne.calls);
    }
    EXPECT_TRUE(asSet(oneByOne.sent.findings).contains("meteor"));
    EXPECT_TRUE(asSet(oneByOne.sent.findings).contains(hist("vape lite")));
    EXPECT_EQ(std::count(oneByOne.calls.begin(), oneByOne.calls.end(), wmicKey), 1);

    // The held runs really ended in the two orders, and wmic began only after PowerShell's query ended.
    for (const outcome* o : {&inOrder, &reversed}) {
        std::vector<std::string> starts, ends;
        for (const std::string& e : o->events) {
            if (e.starts_with("start ") && held.contains(e.substr(6))) starts.push_back(e.substr(6));
            if (e.starts_with("end ")) ends.push_back(e.substr(4));
        }
        ASSERT_EQ(ends.size(), held.size());
        if (o == &reversed) std::reverse(ends.begin(), ends.end());
        EXPECT_EQ(ends, starts);
        EXPECT_LT(indexOf(o->events, "end " + cmdlineKey), indexOf(o->events, "start " + wmicKey));
    }
}
