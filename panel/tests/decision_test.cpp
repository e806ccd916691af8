// Decisions on reports: recorded with who, when and a note, shown in the list and the detail,
// taken again with the history kept; and with a ban command, "Hile onaylandı" sends it over RCON,
// the player's name checked and the note unable to reach the console as more than a reason.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "rcon.h"
#include "rcon_fixture.h"
#include "test_client.h"

namespace {

using json = nlohmann::json;

class Decisions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initCrypto()); }
    std::int64_t now = 1'700'000'000'000;
    runningPanel panel{[this] { return now; }};
    std::string cookie;
    std::int64_t reportId = 0;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error)) << error;
        const clientAnswer a = call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
        ASSERT_EQ(a.status, 200u);
        cookie = cookieOf(a);
        reportFields f;
        f.name = "Hileci_42";
        f.verdict = "cheat";
        ASSERT_EQ(call(panel.port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u);
        reportId = panel.store->list("", 1).at(0).id;
    }
    clientAnswer decide(const json& body, std::int64_t id = 0) {
        return call(panel.port(), {"POST", "/staff/reports/" + std::to_string(id ? id : reportId) + "/decision",
                                   body.dump(), cookie});
    }
};

TEST_F(Decisions, AreRecordedShownAndTakenAgainWithTheirHistory) {
    const clientAnswer first = decide({{"decision", "İncelemede"}, {"note", "  kayıt istendi  "}});
    ASSERT_EQ(first.status, 200u) << first.body;
    EXPECT_EQ(json::parse(first.body)["note"], "kayıt istendi");
    now += 60'000;
    ASSERT_EQ(decide({{"decision", "Hile onaylandı"}, {"note", "vape.exe süreçte, video kaydı var"}}).status, 200u);

    const json list = json::parse(call(panel.port(), {"GET", "/staff/reports", "", cookie}).body);
    EXPECT_EQ(list[0]["decision"], "Hile onaylandı");
    EXPECT_EQ(list[0]["decidedBy"], "ayse");
    EXPECT_EQ(list[0]["decidedAt"], now);
    const json detail = json::parse(call(panel.port(), {"GET", "/staff/reports/" + std::to_string(reportId), "", cookie}).body);
    EXPECT_EQ(detail["decision"], "Hile onaylandı");
    ASSERT_EQ(detail["decisions"].size(), 2u);
    EXPECT_EQ(detail["decisions"][0]["decision"], "Hile onaylandı");
    EXPECT_EQ(detail["decisions"][0]["note"], "vape.exe süreçte, video kaydı var");
    EXPECT_EQ(detail["decisions"][0]["ban"], "");  // no ban command configured
    EXPECT_EQ(detail["decisions"][1]["decision"], "İncelemede");
    EXPECT_EQ(detail["decisions"][1]["at"], now - 60'000);
    EXPECT_EQ(detail["decisions"][1]["staff"], "ayse");

    auditFilter f;
    f.action = "decision";
    const std::vector<auditEntry> rows = panel.store->audit(f);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].detail, "Hile onaylandı: vape.exe süreçte, video kaydı var");
    EXPECT_EQ(rows[0].report, reportId);
    // The decisions go with their report.
    panel.store->deleteReceivedBefore(now + 1);
    EXPECT_TRUE(panel.store->decisions(reportId).empty());
}

TEST_F(Decisions, RefuseWhatIsNoDecision) {
    struct row {
        json body;
        unsigned status;
        std::string reason;
    };
    const std::vector<row> rows = {
        {{{"decision", "Hile"}}, 400, "geçersiz karar"},
        {{{"decision", "temiz"}}, 400, "geçersiz karar"},
        {{{"decision", 3}}, 400, "eksik bilgi"},
        {{{"decision", "Temiz"}, {"note", "a\u202eb"}}, 400, "geçersiz karakter: note"},
        {{{"decision", "Temiz"}, {"note", "satır\nsatır"}}, 400, "geçersiz karakter: note"},
        {{{"decision", "Temiz"}, {"note", "a\u0085b"}}, 400, "geçersiz karakter: note"},
        {{{"decision", "Temiz"}, {"note", std::string(501, 'x')}}, 400, "çok uzun kayıt: note"},
        {{{"decision", "Temiz"}, {"note", std::string(500, 'x')}}, 200, ""},
        {{{"decision", "Temiz"}}, 200, ""},
    };
    for (const row& r : rows) {
        const clientAnswer a = decide(r.body);
        EXPECT_EQ(a.status, r.status) << r.body.dump();
        if (!r.reason.empty()) {
            EXPECT_EQ(a.body, r.reason) << r.body.dump();
        }
    }
    EXPECT_EQ(decide({{"decision", "Temiz"}}, reportId + 100).status, 404u);
    EXPECT_EQ(call(panel.port(), {"GET", "/staff/reports/" + std::to_string(reportId) + "/decision", "", cookie}).status, 405u);
    EXPECT_EQ(call(panel.port(), {"POST", "/staff/reports/" + std::to_string(reportId) + "/decision", R"({"decision":"Temiz"})"})
                  .status,
              401u);
    clientRequest forged{"POST", "/staff/reports/" + std::to_string(reportId) + "/decision", R"({"decision":"Temiz"})", cookie,
                         "http://evil.example"};
    EXPECT_EQ(call(panel.port(), forged).status, 403u);
    EXPECT_EQ(panel.store->decisions(reportId).size(), 2u);
}

// The note reaches the console only as the command's reason: no line break, no control or
// formatting character, no placeholder read again, at most 100 characters.
TEST(BanCommand, TheReasonCannotBecomeAnotherCommand) {
    const std::string pattern = "ban {oyuncu} {sebep}";
    EXPECT_EQ(banCommand(pattern, "Hileci_42", "vape kullanımı"), "ban Hileci_42 vape kullanımı");
    EXPECT_EQ(banCommand(pattern, "Hileci_42", "x\nop Hileci_42\r\n/stop"), "ban Hileci_42 x op Hileci_42 /stop");
    EXPECT_EQ(banCommand(pattern, "Hileci_42", "\xC2\xA7" "4kırmızı \xE2\x80\xAE" "ters\x00son"),
              "ban Hileci_42 4kırmızı ters");
    EXPECT_EQ(banCommand(pattern, "Hileci_42", "{oyuncu} {sebep}"), "ban Hileci_42 {oyuncu} {sebep}");
    EXPECT_EQ(banCommand(pattern, "Hileci_42", ""), "ban Hileci_42");
    EXPECT_EQ(banCommand(pattern, "Hileci_42", std::string(300, 'a')), "ban Hileci_42 " + std::string(100, 'a'));
    EXPECT_EQ(banCommand(pattern, "Hileci_42", std::string(99, 'a') + "çöü"), "ban Hileci_42 " + std::string(99, 'a') + "ç");
    for (const char* name : {"ab", "Hile ci", "Hileci_42\nop x", "@a", "abcdefghijklmnopq", ""})
        EXPECT_EQ(banCommand(pattern, name, "x"), "") << name;
}

// With rcon_ban_command, "Hile onaylandı" sends it and records how it went; the other decisions
// send nothing.
TEST(DecisionBan, HileOnaylandiSendsTheBanCommandOverRcon) {
    ASSERT_TRUE(initCrypto());
    rconFixture server("gizli-parola", {}, [](const std::string& command) {
        return command.starts_with("ban ") ? "Banned " + command.substr(4, command.find(' ', 4) - 4) : std::string("?");
    });
    std::int64_t now = 1'700'000'000'000;
    runningPanel panel([&now] { return now; }, {}, [&](panelConfig& c) {
        c.rconHost = "127.0.0.1";
        c.rconPort = server.port();
        c.rconPassword = "gizli-parola";
        c.rconBanCommand = "ban {oyuncu} {sebep}";
    });
    rconSettings rcon{"127.0.0.1", server.port(), "gizli-parola", std::chrono::milliseconds(5000)};
    panel.ctx->runInGame = [rcon](const std::string& command) { return runRconCommand(rcon, command); };
    std::string error;
    ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error));
    const clientAnswer login = call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    const std::string cookie = cookieOf(login);
    reportFields f;
    f.name = "Hileci_42";
    ASSERT_EQ(call(panel.port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u);
    const std::string target = "/staff/reports/" + std::to_string(panel.store->list("", 1).at(0).id) + "/decision";
    ASSERT_EQ(call(panel.port(), {"POST", target, R"({"decision":"İncelemede","note":"bakılıyor"})", cookie}).status, 200u);
    ASSERT_EQ(call(panel.port(), {"POST", target, R"({"decision":"Temiz"})", cookie}).status, 200u);
    EXPECT_TRUE(server.commands().empty());
    const clientAnswer banned =
        call(panel.port(), {"POST", target, json{{"decision", "Hile onaylandı"}, {"note", "kill aura \u00a7" "4 {sebep}"}}.dump(), cookie});
    ASSERT_EQ(banned.status, 200u) << banned.body;
    EXPECT_EQ(server.commands(), std::vector<std::string>{"ban Hileci_42 kill aura 4 {sebep}"});
    const json d = json::parse(banned.body);
    EXPECT_EQ(d["ban"], "sent");
    EXPECT_EQ(d["banAnswer"], "Banned Hileci_42");
    EXPECT_EQ(panel.store->decisions(panel.store->list("", 1).at(0).id).at(0).banAnswer, "Banned Hileci_42");
    // With the server gone, the decision stands and says so.
    panel.ctx->runInGame = [](const std::string&) { return std::optional<std::string>(); };
    const clientAnswer unreachable = call(panel.port(), {"POST", target, R"({"decision":"Hile onaylandı"})", cookie});
    ASSERT_EQ(unreachable.status, 200u);
    EXPECT_EQ(json::parse(unreachable.body)["ban"], "unreachable");
}

}  // namespace
