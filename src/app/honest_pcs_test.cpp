// The whole scan on honest PCs written from real setups (tests/support/honest_*_pcs.cpp): each must
// be judged "clean", with no finding, no note, and a game that is never called a cheat client. The
// Windows PCs run on the Windows build, through their tools' outputs and module lists; the Linux
// ones on the Linux build, through the process table.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/records.h"
#include "game/native_libraries.h"
#include "support/honest_pcs.h"
#include "support/whole_scan.h"

// A PC in test names and messages: its id.
void PrintTo(const honestPc* pc, std::ostream* os) { *os << pc->id; }

namespace {

using texts = std::vector<std::string>;

class HonestPcs : public ::testing::TestWithParam<const honestPc*> {
protected:
    void SetUp() override { readyScanFor(GetParam()->player); }
    void TearDown() override { resetRecordsForTest(); }
};

TEST_P(HonestPcs, TheWholeScanFindsNothing) {
    const honestPc& pc = *GetParam();
    pcTree tree(pc);
    ASSERT_TRUE(tree.unplaced.empty()) << "files outside the PC's drives or home:" << listed(tree.unplaced);
    const std::vector<sentReport> sent = wholeScan(tree);
    ASSERT_EQ(sent.size(), 1u);
    const sentReport& report = sent[0];
    EXPECT_EQ(report.verdict, "clean") << pc.setup;
    EXPECT_TRUE(report.findings.empty()) << "findings:" << listed(report.findings);
    EXPECT_FALSE(report.notes.has_value()) << "notes:" << listed(report.notes.value_or(texts{}));
    EXPECT_FALSE(report.mc.starts_with("HİLE CLIENT")) << report.mc;
}

INSTANTIATE_TEST_SUITE_P(Corpus, HonestPcs, ::testing::ValuesIn(honestPcsOf(thisSystem)),
                         [](const ::testing::TestParamInfo<const honestPc*>& info) {
                             return testNameOf(info.param->id);
                         });

// The corpus itself, on both builds: what each PC says of itself holds together.
TEST(HonestCorpus, EveryPcIsWholeAndEveryWindowHasItsProcess) {
    std::vector<std::string> ids;
    for (const honestPc& pc : honestPcs()) {
        SCOPED_TRACE(pc.id);
        ids.push_back(pc.id);
        EXPECT_FALSE(pc.setup.empty());
        EXPECT_FALSE(pc.player.empty());
        std::vector<std::string> names;
        std::vector<std::uint32_t> pids;
        for (const pcProcess& p : pc.processes) {
            const std::string exe = p.exe.substr(p.exe.find_last_of("\\/") + 1);
            names.push_back(p.name.empty() ? exe : p.name);
            pids.push_back(p.pid);
        }
        std::sort(pids.begin(), pids.end());
        EXPECT_EQ(std::adjacent_find(pids.begin(), pids.end()), pids.end()) << "a process id twice";
        for (const pcWindow& w : pc.windows) {
            EXPECT_NE(std::find(names.begin(), names.end(), w.owner), names.end())
                << "the window \"" << w.title << "\" of " << w.owner << ", which does not run";
        }
        const std::string& home = pc.home;
        const auto inHome = [&](const std::string& path) { return path.starts_with(home); };
        for (const pcDeleted& d : pc.deleted) EXPECT_TRUE(inHome(d.original)) << d.original;
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id twice";
}

// Where an example of an honest PC's content sits on some PC of the corpus.
enum class place { home, player, process, commandLine, library, window, file, registry };

struct example {
    place where;
    std::string text;  // contained in the item
};

bool holds(const honestPc& pc, const example& e) {
    const auto has = [&](const std::string& item) { return item.find(e.text) != std::string::npos; };
    switch (e.where) {
    case place::home: return has(pc.home);
    case place::player: return has(pc.player);
    case place::process:
        return std::any_of(pc.processes.begin(), pc.processes.end(),
                           [&](const pcProcess& p) { return has(p.exe) || has(p.name); });
    case place::commandLine:
        return std::any_of(pc.processes.begin(), pc.processes.end(), [&](const pcProcess& p) {
            return has(p.cmdline) || has(joinedArgs(p.args));
        });
    case place::library:
        return std::any_of(pc.processes.begin(), pc.processes.end(), [&](const pcProcess& p) {
            return std::any_of(p.modules.begin(), p.modules.end(), has);
        });
    case place::window:
        return std::any_of(pc.windows.begin(), pc.windows.end(), [&](const pcWindow& w) { return has(w.title); });
    case place::file:
        return std::any_of(pc.files.begin(), pc.files.end(), [&](const pcFile& f) { return has(f.path); }) ||
               std::any_of(pc.deleted.begin(), pc.deleted.end(), [&](const pcDeleted& d) { return has(d.original); });
    case place::registry:
        return std::any_of(pc.muiCache.begin(), pc.muiCache.end(),
                           [&](const pcMuiValue& v) { return has(v.name + "    " + v.data); });
    }
    return false;
}

TEST(HonestCorpus, HoldsEveryExampleOfAnHonestPcThatAKeywordMeetsInOrdinaryText) {
    const std::vector<std::pair<pcSystem, example>> examples = {
        {pcSystem::windows, {place::home, R"(C:\Users\Kamil)"}},
        {pcSystem::windows, {place::player, "Kamil_35"}},
        {pcSystem::windows, {place::commandLine, "--username Kamil_35"}},
        {pcSystem::windows, {place::commandLine, "--accessToken eyJ"}},
        {pcSystem::windows, {place::commandLine, "--uuid "}},
        {pcSystem::windows, {place::commandLine, "--xuid "}},
        {pcSystem::windows, {place::commandLine, "--clientId "}},
        {pcSystem::windows, {place::commandLine, "--userProperties {}"}},
        {pcSystem::windows, {place::process, "GenshinImpact.exe"}},
        {pcSystem::windows, {place::window, "Genshin Impact"}},
        {pcSystem::windows, {place::file, "Genshin Impact.lnk"}},
        {pcSystem::windows, {place::registry, R"(\GenshinImpact.exe.FriendlyAppName    Genshin Impact)"}},
        {pcSystem::windows, {place::file, "meteoroloji_odevi.docx"}},
        {pcSystem::windows, {place::window, "WWE SmackDown Özet - YouTube — Mozilla Firefox"}},
        {pcSystem::windows, {place::process, R"(steamapps\common\WWE 2K24\WWE2K24_x64.exe)"}},
        {pcSystem::windows, {place::file, "Sigma Boy.mp3"}},
        {pcSystem::windows, {place::file, "Termodinamik 2 - Entropy.pdf"}},
        {pcSystem::windows, {place::file, "Moment of Inertia.pdf"}},
        {pcSystem::windows, {place::window, "Mahkeme Kararı Sorgulama - e-Devlet"}},
        {pcSystem::windows, {place::file, "BIRAKAMIYORUM.mp3"}},
        {pcSystem::windows, {place::window, "BIRAKAMIYORUM - Spotify"}},
        {pcSystem::windows, {place::commandLine, R"(\xray.exe" run -c config.json)"}},
        {pcSystem::windows, {place::process, R"(\v2rayN.exe)"}},
        {pcSystem::windows, {place::process, R"(\AppData\Local\FluxSoftware\Flux\flux.exe)"}},
        {pcSystem::windows, {place::process, R"(\influxd.exe)"}},
        {pcSystem::windows, {place::file, "FluxNetworks-1.20.1-7.2.1.15.jar"}},
        {pcSystem::windows, {place::file, "sodium-fabric-0.5.8+mc1.20.4.jar"}},
        {pcSystem::windows, {place::library, R"(\AppData\Roaming\PrismLauncher\java\java-runtime-gamma\bin\jimage.dll)"}},
        {pcSystem::windows, {place::library, R"(\AppData\Roaming\ModrinthApp\meta\java_versions\)"}},
        {pcSystem::windows, {place::library, R"(\data\obs-plugins\win-capture\graphics-hook64.dll)"}},
        {pcSystem::windows, {place::file, R"(\bin\64bit\obs64.exe)"}},
        {pcSystem::windows, {place::library, R"(\discord_hook\DiscordHook64.dll)"}},
        {pcSystem::windows, {place::library, R"(\Steam\GameOverlayRenderer64.dll)"}},
        {pcSystem::windows, {place::library, R"(\RTSSHooks64.dll)"}},
        {pcSystem::windows, {place::library, R"(\nvspcap64.dll)"}},
        {pcSystem::windows, {place::process, R"(\Streamlabs OBS.exe)"}},
        {pcSystem::windows, {place::registry, R"(\Proton\VPN\)"}},
        {pcSystem::windows, {place::process, "Cloudflare WARP"}},
        {pcSystem::windows, {place::process, R"(\curseforge\minecraft\Install\runtime\)"}},
        {pcSystem::windows, {place::process, R"(C:\Program Files (x86)\Minecraft Launcher\runtime\)"}},
        {pcSystem::windows, {place::library, R"(\ATLauncher\runtimes\minecraft\java-runtime-gamma\)"}},
        {pcSystem::linux, {place::home, "/home/kamil"}},
        {pcSystem::linux, {place::process, "jitterentropy-r"}},
        {pcSystem::linux, {place::process, "/usr/bin/fluxbox"}},
        {pcSystem::linux, {place::commandLine, "xray run"}},
        {pcSystem::linux, {place::file, "RedstoneFlux-1.12-2.1.1.1-universal.jar"}},
        {pcSystem::linux, {place::file, "FluxNetworks-1.12.2-4.1.1.34.jar"}},
        {pcSystem::linux, {place::process, "influxd"}},
        {pcSystem::linux, {place::library, "/.local/share/PrismLauncher/java/java-runtime-gamma/lib/libjimage.so"}},
        {pcSystem::linux, {place::library, "/.local/share/ModrinthApp/meta/java_versions/"}},
        {pcSystem::linux, {place::library, "/ubuntu12_64/gameoverlayrenderer.so"}},
        {pcSystem::linux, {place::library, "/obs_glcapture/libobs_glcapture.so"}},
        {pcSystem::linux, {place::window, "WWE SmackDown Özet - YouTube — Mozilla Firefox"}},
        {pcSystem::linux, {place::file, "meteoroloji_odevi.docx"}},
    };
    for (const auto& [system, e] : examples) {
        const std::vector<const honestPc*> pcs = honestPcsOf(system);
        EXPECT_TRUE(std::any_of(pcs.begin(), pcs.end(), [&](const honestPc* pc) { return holds(*pc, e); }))
            << "no " << (system == pcSystem::windows ? "Windows" : "Linux") << " PC holds \"" << e.text << "\" where "
            << static_cast<int>(e.where);
    }
}

}  // namespace

// Every native of the corpus is known by its export table alone, wherever it lies: those in the
// system's folders, which no rule reads there, as much as those the PCs unpack.
TEST(HonestCorpus, EveryNativeIsKnownByItsExports) {
    for (const corpusNative& native : corpusNatives()) {
        EXPECT_TRUE(nativeLibraryOf(native.exports).has_value()) << native.library << ": " << native.file;
    }
}
