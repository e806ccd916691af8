// Every keyword row in every place outside the game's code, by its class: a distinctive name counts
// wherever the word rule finds it (documents and media aside); an everyday word counts only in its
// client's release form (a program's file name, a window's title) and in the game's own window,
// never in a folder's name, a document's, another program's arguments or a title of other words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/keywords.h"
#include "scan/live_probes.h"
#include "scan/places.h"
#include "scan/release_form.h"
#include "scan/trace_probes.h"
#include "sys/files.h"
#include "scan_test_support.h"

namespace {

// The keyword as a client would write it: its first letter upper case, its end spaces dropped.
std::string written(std::string_view keyword) {
    std::string out(keyword);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 32);
    return out;
}

// The finding that a row gives in live mode.
std::string findingOf(const keywordClass& row) {
    const bool macro = std::find(macroWords.begin(), macroWords.end(), row.keyword) != macroWords.end();
    return macro ? "~" + std::string(row.keyword) : std::string(row.keyword);
}

bool holds(const std::vector<std::string>& found, const std::string& finding) {
    return std::find(found.begin(), found.end(), finding) != found.end();
}

std::vector<std::string> windowFindings(std::uint32_t owner, const std::string& ownerName, const std::string& title) {
    fakeMachine fake;
    if (owner != 0) fake.procs = {{owner, ownerName}};
    fake.windows = {{owner, title}};
    findingLog log;
    scanWindows(fake.seam(), log.emitter());
    return log.texts;
}

std::vector<std::string> processFindings(const std::string& name, const std::string& path) {
    fakeMachine fake;
    machine m = fake.seam();
    m.procTable = [&] { return std::vector<procEntry>{{4100, name, path, "", false}}; };
    findingLog log;
    scanProcesses(m, log.emitter());
    return log.texts;
}

std::vector<std::string> nameFindings(const std::string& name, std::string_view src) {
    findingLog log;
    matchName(name, log.emitter(), false, src);
    return log.texts;
}

// The findings of one file in a user's Downloads, as the folder probe lists it (history mode).
std::vector<std::string> downloadsFindings(const std::string& name) {
    tempDir dir;
    writeFile(dir.path() / "home" / "Downloads" / toFsPath(name), "");
    scopedEnv profile("USERPROFILE", fromFsPath(dir.path() / "home"));
    scopedEnv appdata("APPDATA", std::nullopt);
    scopedEnv local("LOCALAPPDATA", std::nullopt);
    fakeMachine fake;
    findingLog log;
    scanInstalls(fake.seam(), log.emitter());
    return log.texts;
}

std::vector<std::string> cmdlineFindings(const std::string& line) {
    findingLog log;
    matchCmdline(line, {}, log.emitter());
    return log.texts;
}

struct placeCase {
    const char* place;
    std::vector<std::string> found;
    bool ordinaryCounts;     // whether an everyday word counts there
    bool distinctiveCounts;  // whether a client's own name counts there
};

TEST(KeywordPlaces, EveryRowCountsWhereItsClassCounts) {
    std::size_t ordinary = 0, distinctive = 0;
    for (const keywordClass& row : keywordClasses) {
        if (ruleOf(row.keyword) == wordRule::extension) continue;  // below
        SCOPED_TRACE(std::string(row.keyword));
        (row.ordinary ? ordinary : distinctive) += 1;
        const std::string w = written(row.keyword);
        const std::vector<placeCase> places = {
            // Its release forms.
            {"a program's file name", nameFindings(w + "Loader.exe", source::file), true, true},
            {"a running program", processFindings(w + " Client", "/opt/x/" + w + " Client"), true, true},
            {"a window's title", windowFindings(0, "", w + " V4"), true, true},
            {"a versioned jar", nameFindings(w + "-2.1.jar", source::recent), true, true},
            {"a Prefetch entry", nameFindings(w + "HACK.EXE-1A2B3C4D.pf", source::prefetch), true, true},
            {"the game's own window", windowFindings(700, "javaw.exe", "Minecraft 1.20.4 - " + w + " addon"), true, true},
            // Its name among other words.
            {"a folder's name", nameFindings(w + " Notes", source::folder), false, true},
            {"a file of another name", nameFindings("My " + w + " Tool.exe", source::file), false, true},
            {"a window of other words", windowFindings(0, "", w + " ödevi - Not Defteri"), false, true},
            {"another program's argument", cmdlineFindings(R"("C:\Tools\app.exe" --profile )" + w + " --fast"), false, true},
            {"a program in a folder of its name", processFindings("app", "/home/k/" + w + "/app"), false, true},
            // What the player reads: never.
            {"a document", downloadsFindings(w + " V4.pdf"), false, false},
            {"a medium a program was opened on",
             cmdlineFindings(R"("C:\Program Files\VideoLAN\VLC\vlc.exe" --started-from-file "C:\M\)" + w + ".mp3\""), false,
             false},
        };
        const std::string finding = findingOf(row);
        for (const placeCase& p : places) {
            // Distinctive rows are found only where the word rule finds them; every place above
            // holds the keyword as a word of its own.
            const bool expected = row.ordinary ? p.ordinaryCounts : p.distinctiveCounts;
            const bool found = holds(p.found, finding) || holds(p.found, hist(row.keyword));
            EXPECT_EQ(found, expected) << p.place << " " << ::testing::PrintToString(p.found);
        }
    }
    EXPECT_GT(ordinary, 40u);
    EXPECT_GT(distinctive, 20u);
}

// A keyword of the extension rule counts as its scripts' extension only.
TEST(KeywordPlaces, AnExtensionRowCountsOnlyAsAnExtension) {
    EXPECT_TRUE(holds(nameFindings("tiklama.ahk", source::file), "~ahk"));
    EXPECT_TRUE(holds(cmdlineFindings(R"("C:\Program Files\AutoHotkey\AutoHotkey.exe" "C:\x\tık.ahk")"), "~ahk"));
    EXPECT_FALSE(holds(nameFindings("AhkLoader.exe", source::file), "~ahk"));
    EXPECT_FALSE(holds(nameFindings("Mahkeme Kararı", source::folder), "~ahk"));
    EXPECT_FALSE(holds(windowFindings(0, "", "Ahk V2"), "~ahk"));
}

// The release-form rule itself.
TEST(KeywordPlaces, ReleaseForms) {
    struct formCase {
        const char* name;
        const char* keyword;
        bool release;
    };
    const std::vector<formCase> cases = {
        {"Vape V4", "vape", true},
        {"vapeloader.exe", "vape", true},
        {"Meteor Client 0.5.8", "meteor", true},
        {"meteor-client-0.5.8+1.20.4.jar", "meteor", true},
        {"Sigma5.jar", "sigma", true},
        {"Sigma 5.0 Launcher", "sigma", true},
        {"NURSULTAN_CLIENT.EXE", "nursultan", true},
        {"[Nursultan] loader", "nursultan", true},
        {"Wurst-Client.jar", "wurst", true},
        {"LiquidBounce b73", "liquidbounce", true},
        {"Augustus-b2.jar", "augustus", true},
        {"meteor-client-0.5.8 (1).jar", "meteor", true},
        {"xray", "xray ", true},
        {"Injector.exe", "injector", true},
        {"Vape Lite", "vape", false},
        {"Vape Lite", "vape lite", true},
        {"Sigma Boy.mp3", "sigma", false},
        {"Sigma Boy", "sigma", false},
        {"sigmaboy.exe", "sigma", false},
        {"Nursultan Nazarbayev ve Bağımsız Kazakistan - Word", "nursultan", false},
        {"Tarih Ödevi - Augustus", "augustus", false},
        {"Doomsday (2008)", "doomsday", false},
        {"Meteor (1979).mkv", "meteor", false},
        {"InstallMeteor.exe", "meteor", false},
        {"Meteor-Setup.exe", "meteor", false},
        {"WolframKernel.exe", "wolfram", false},
        {"WWE2K24_x64.exe", "wwe", false},
        {"authlib-injector-1.2.5.jar", "injector", false},
        {"Vape Hacks", "vape", false},
        {"clientvape", "vape", false},
        {"vap", "vape", false},
        {"", "vape", false},
        {"Meteor\xE2\x80\x82" "Client", "meteor", true},  // an en space separates too
        {"Meteorit", "meteor", false},
        {"DLL-Injector.exe", "dll injector", true},
        {"DLLInjector.exe", "dll injector", false},  // run together: only a name of its own would be
        {"Cheat_Engine 7.5", "cheat engine", true},
        {"Flight Client", "flight-client", true},
        {"DLL", "dll injector", false},
        {"DLL-Tools.exe", "dll injector", false},
    };
    for (const formCase& c : cases) EXPECT_EQ(isReleaseFormText(releaseFormText(c.name), c.keyword), c.release) << c.name << " / " << c.keyword;
    EXPECT_TRUE(isProgramFile("x.EXE"));
    EXPECT_TRUE(isProgramFile("Vape Lite.AppImage"));
    EXPECT_FALSE(isProgramFile("x.exe.txt"));
    EXPECT_FALSE(isProgramFile(".exe"));
    EXPECT_FALSE(isProgramFile("sigma_hesapla.py"));
}

// The evidence of a name says it is one, and a long item is cut around what was found in it.
TEST(KeywordPlaces, EvidenceIsCutAroundTheMatch) {
    const std::string longLine = R"("C:\Tools\app.exe" )" + std::string(300, 'a') + " --profile liquidbounce --x";
    std::vector<evidence> where;
    matchCmdline(longLine, {}, [&](const std::string&, const evidence& e) { where.push_back(e); });
    ASSERT_EQ(where.size(), 1u);
    EXPECT_EQ(where[0].source, source::cmdline);
    EXPECT_TRUE(where[0].text.starts_with(std::string(byName) + "…")) << where[0].text;
    EXPECT_NE(where[0].text.find("liquidbounce"), std::string::npos) << where[0].text;
    EXPECT_LE(evidenceAround(byName, longLine, "liquidbounce").size(), longLine.size());
    // Within the limit: the whole item; at the start: cut at the end only; one character a place.
    EXPECT_EQ(evidenceAround(byName, "Vape.exe", "vape"), "ad: Vape.exe");
    const std::string head = "vape " + std::string(400, 'x');
    const std::string cut = evidenceAround(byName, head, "vape");
    EXPECT_TRUE(cut.starts_with("ad: vape ")) << cut;
    EXPECT_TRUE(cut.ends_with("…")) << cut;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < cut.size(); ++i) characters += (static_cast<unsigned char>(cut[i]) & 0xC0) != 0x80;
    EXPECT_EQ(characters, evidenceTextLimit);
    std::string tail;
    for (int i = 0; i < 400; ++i) tail += "ş";
    tail += "vape";
    const std::string end = evidenceAround(byName, tail, "vape");
    EXPECT_TRUE(end.ends_with("vape")) << end;
    EXPECT_TRUE(end.starts_with("ad: …")) << end;
}

}  // namespace
