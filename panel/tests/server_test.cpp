#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "intake.h"
#include "test_client.h"
#include "test_database.h"

namespace {

using json = nlohmann::json;

class Panel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initCrypto()); }
    std::int64_t now = 1'700'000'000'000;
    runningPanel panel{[this] { return now; }};

    clientAnswer post(const std::string& body) { return call(panel.port(), {"POST", "/api/tarsk", body}); }

    std::string loginCookie(const std::string& name, const std::string& password) {
        std::string error;
        EXPECT_TRUE(panel.store->setStaff(name, *hashPassword(password), error)) << error;
        const clientAnswer a = call(panel.port(), {"POST", "/staff/login",
                                                   json{{"name", name}, {"password", password}}.dump(), "", "",
                                                   "application/json"});
        EXPECT_EQ(a.status, 200u) << a.body;
        return cookieOf(a);
    }
};

TEST_F(Panel, VersionReplyComesFromTheConfiguration) {
    for (const char* target : {"/api/tarsk?v=2.1", "/api/tarsk", "/api/tarsk?v=1.0"}) {
        const clientAnswer a = call(panel.port(), {"GET", target});
        EXPECT_EQ(a.status, 200u);
        EXPECT_EQ(a.contentType, "application/json");
        EXPECT_EQ(a.body, "{\"Latest\":\"2.2\",\"Message\":\"Yeni sürüm çıktı.\",\"Min\":\"2.1\","
                          "\"URL\":\"https://shop.velmora.example/tarsk/\"}");
    }
}

TEST_F(Panel, AcceptedReportIsStoredWithTimeAndAddress) {
    reportFields f;
    f.findings = {"vape", "wurst (geçmişte çalıştırılmış)"};
    f.verdict = "cheat";
    const clientAnswer a = post(reportBody(f));
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.body, "ok");
    const auto reports = panel.store->list("", 10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].received, now);
    EXPECT_EQ(reports[0].remote, "127.0.0.1");
    EXPECT_EQ(reports[0].findings, f.findings);
    EXPECT_EQ(reports[0].verdict, "cheat");
}

TEST_F(Panel, RefusalsStoreNothing) {
    reportFields badToken;
    badToken.token = "wrong-token-00";
    reportFields oldProgram;
    oldProgram.version = "2.0";
    reportFields badVerdict;
    badVerdict.verdict = "maybe";
    struct row {
        std::string body;
        unsigned status;
        std::string answer;
    };
    const std::vector<row> rows = {
        {reportBody(badToken), 401, "geçersiz anahtar"},
        {reportBody(oldProgram), 426, "program eski"},
        {reportBody(badVerdict), 400, "geçersiz sonuç: verdict"},
        {"{\"token\":\"test-token-123\",\"version\":\"2.1\"}", 400, "eksik alan: code"},
        {"not json", 400, "geçersiz JSON"},
    };
    for (const row& r : rows) {
        const clientAnswer a = post(r.body);
        EXPECT_EQ(a.status, r.status) << r.body;
        EXPECT_EQ(a.body, r.answer) << r.body;
    }
    EXPECT_EQ(panel.store->count(), 0);
}

TEST_F(Panel, BodyIsCappedAt64KiB) {
    // A report padded to exactly the cap is taken; one byte more is refused before it is read.
    reportFields f;
    padTo(f, maxReportBytes);
    const std::string exact = reportBody(f);
    ASSERT_EQ(exact.size(), maxReportBytes);
    EXPECT_EQ(post(exact).status, 200u);
    f.findings.back() += 'a';
    const clientAnswer over = post(reportBody(f));
    EXPECT_EQ(over.status, 413u);
    EXPECT_EQ(over.body, "rapor çok büyük");
    EXPECT_EQ(post(std::string(1 << 20, 'x')).status, 413u);
    EXPECT_EQ(panel.store->count(), 1);
}

// A client that sends its whole over-cap body before it reads anything: had the panel closed with
// the rest unread, the kernel's reset would have taken the 413 away before the client read it.
TEST_F(Panel, RefusedBodyIsReadToTheEndSoTheAnswerArrives) {
    for (const std::size_t size : {std::size_t(1) << 20, std::size_t(3) << 20}) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        // A small send buffer keeps most of the body on the client's side until the panel reads it.
        const int sendBuffer = 32 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(panel.port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        const std::string request = "POST /api/tarsk HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                    "Content-Length: " + std::to_string(size) + "\r\n\r\n" + std::string(size, 'x');
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        EXPECT_EQ(sent, request.size()) << "the panel stopped reading the body";
        ::shutdown(fd, SHUT_WR);
        std::string answer;
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << size << ": " << answer;
        EXPECT_NE(answer.find("rapor çok büyük"), std::string::npos);
    }
    EXPECT_EQ(panel.store->count(), 0);
}

TEST_F(Panel, StaffRoutesNeedASession) {
    const std::vector<clientRequest> requests = {
        {"GET", "/staff/me"},          {"GET", "/staff/reports"},      {"GET", "/staff/reports?q=1"},
        {"GET", "/staff/reports/1"},   {"POST", "/staff/logout"},      {"GET", "/staff/nothing"},
        {"GET", "/staff/reports", "", "velmora_panel=forged-session-token"},
    };
    for (const clientRequest& r : requests) {
        const clientAnswer a = call(panel.port(), r);
        EXPECT_EQ(a.status, 401u) << r.method << " " << r.target;
        EXPECT_EQ(a.body, "oturum yok");
    }
}

TEST_F(Panel, LoginSetsAStrictHttpOnlyCookie) {
    std::string error;
    ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error));
    const clientAnswer wrong = call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola"})"});
    EXPECT_EQ(wrong.status, 401u);
    EXPECT_TRUE(wrong.setCookies.empty());
    const clientAnswer right =
        call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    ASSERT_EQ(right.status, 200u);
    EXPECT_EQ(right.body, R"({"name":"ayse","role":"yönetici"})");
    ASSERT_EQ(right.setCookies.size(), 1u);
    const std::string& cookie = right.setCookies[0];
    EXPECT_TRUE(cookie.starts_with("velmora_panel="));
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos);
    EXPECT_NE(cookie.find("; Path=/"), std::string::npos);
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);  // plain HTTP here
    EXPECT_EQ(cookie.find("parola"), std::string::npos);
}

TEST_F(Panel, RepeatedWrongPasswordsAreThrottled) {
    std::string error;
    ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error));
    const clientRequest wrong{"POST", "/staff/login", R"({"name":"ayse","password":"yanlis"})"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(call(panel.port(), wrong).status, 401u);
    const clientAnswer blocked =
        call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    EXPECT_EQ(blocked.status, 429u);
    EXPECT_TRUE(blocked.setCookies.empty());
    EXPECT_EQ(blocked.body, "Çok fazla hatalı deneme, biraz sonra tekrar dene.");
}

// Guesses sent all at once are counted before any password is checked: no more of them reach the
// check (and can answer 401) than the throttle lets through one by one.
TEST(PanelLogin, ParallelWrongPasswordsAreThrottledLikeSequentialOnes) {
    ASSERT_TRUE(initCrypto());
    listenSettings listen;
    listen.maxPerAddress = 100;
    runningPanel panel(unixMillis, listen);
    std::string error;
    ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error));
    constexpr int guesses = 60;
    std::atomic<int> unauthorized{0};
    std::atomic<int> throttled{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < guesses; ++i)
        threads.emplace_back([&, i] {
            const clientAnswer a = call(panel.port(), {"POST", "/staff/login",
                                                       json{{"name", "ayse"}, {"password", "tahmin-" + std::to_string(i)}}.dump()});
            if (a.status == 401) unauthorized.fetch_add(1);
            if (a.status == 429) throttled.fetch_add(1);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_LE(unauthorized.load(), panel.throttle.maxFailures());
    EXPECT_EQ(unauthorized.load() + throttled.load(), guesses);
    // The right password is held as well, until the window has passed.
    EXPECT_EQ(call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"}).status, 429u);
}

// remove-staff and add-staff (a new password) run as commands beside the serving panel: the
// account's open sessions are refused at their next request.
TEST_F(Panel, RemovedOrChangedAccountsLoseTheirSessions) {
    const std::string conf = (panel.dir.path / "panel.conf").string();
    std::ofstream(conf) << "database = " << panel.config.database << "\ntoken = test-token-123\n";
    const auto command = [&](const std::string& args, const std::string& input) {
        FILE* pipe = popen((std::string(VELMORA_PANEL_BINARY) + " --config " + conf + " " + args + " >/dev/null 2>&1").c_str(), "w");
        fputs(input.c_str(), pipe);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string ayse = loginCookie("ayse", "parola-1234");
    const std::string mehmet = loginCookie("mehmet", "parola-5678");
    for (const std::string& cookie : {ayse, mehmet}) EXPECT_EQ(call(panel.port(), {"GET", "/staff/me", "", cookie}).status, 200u);

    EXPECT_EQ(command("remove-staff ayse", ""), 0);
    const clientAnswer refused = call(panel.port(), {"GET", "/staff/reports", "", ayse});
    EXPECT_EQ(refused.status, 401u);
    EXPECT_EQ(refused.body, "oturum yok");
    EXPECT_EQ(call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"}).status, 401u);
    EXPECT_EQ(command("remove-staff ayse", ""), 1);  // no such account any more

    EXPECT_EQ(call(panel.port(), {"GET", "/staff/me", "", mehmet}).status, 200u);
    EXPECT_EQ(command("add-staff mehmet", "parola-yeni-99\nparola-yeni-99\n"), 0);
    EXPECT_EQ(call(panel.port(), {"GET", "/staff/me", "", mehmet}).status, 401u);
    EXPECT_EQ(call(panel.port(), {"POST", "/staff/login", R"({"name":"mehmet","password":"parola-yeni-99"})"}).status, 200u);
}

TEST_F(Panel, LoginFromAnotherSiteIsRefused) {
    std::string error;
    ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error));
    const clientAnswer a = call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})",
                                               "", "https://evil.example"});
    EXPECT_EQ(a.status, 403u);
    EXPECT_TRUE(a.setCookies.empty());
}

TEST_F(Panel, StaffSeesListAndDetailAndLogsOut) {
    reportFields f;
    f.name = "Robert_Tables";
    f.code = "778899";
    f.findings = {"<b>vape</b>", "Robert'); DROP TABLE reports;--"};
    ASSERT_EQ(post(reportBody(f)).status, 200u);
    reportFields g;
    g.code = "111222";
    g.os = "linux";
    ASSERT_EQ(post(reportBody(g)).status, 200u);

    const std::string cookie = loginCookie("ayse", "parola-1234");
    const clientAnswer list = call(panel.port(), {"GET", "/staff/reports", "", cookie});
    ASSERT_EQ(list.status, 200u);
    const json rows = json::parse(list.body);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["code"], "111222");  // newest first
    EXPECT_EQ(rows[1]["name"], f.name);
    EXPECT_EQ(rows[0]["os"], "linux");  // the system each report came from
    EXPECT_EQ(rows[1]["os"], "windows");
    EXPECT_EQ(list.body.find("<"), std::string::npos);  // written as \u003c

    const std::int64_t newest = rows[0]["id"];
    const clientAnswer older = call(panel.port(), {"GET", "/staff/reports?before=" + std::to_string(newest), "", cookie});
    ASSERT_EQ(older.status, 200u);
    ASSERT_EQ(json::parse(older.body).size(), 1u);
    EXPECT_EQ(json::parse(older.body)[0]["code"], "778899");
    for (const char* bad : {"?before=x", "?before=0", "?before=-1", "?before=1x"})
        EXPECT_EQ(call(panel.port(), {"GET", std::string("/staff/reports") + bad, "", cookie}).status, 400u) << bad;
    const clientAnswer filtered = call(panel.port(), {"GET", "/staff/reports?q=%20778899", "", cookie});
    ASSERT_EQ(json::parse(filtered.body).size(), 1u);
    const std::int64_t id = json::parse(filtered.body)[0]["id"];

    const clientAnswer detail = call(panel.port(), {"GET", "/staff/reports/" + std::to_string(id), "", cookie});
    ASSERT_EQ(detail.status, 200u);
    const json d = json::parse(detail.body);
    EXPECT_EQ(d["name"], f.name);
    EXPECT_EQ(d["findings"], json::array({"<b>vape</b>", "Robert'); DROP TABLE reports;--"}));
    EXPECT_TRUE(d["mods"].is_null());
    EXPECT_EQ(d["remote"], "127.0.0.1");
    EXPECT_EQ(d["os"], "windows");
    EXPECT_EQ(call(panel.port(), {"GET", "/staff/reports/999", "", cookie}).status, 404u);
    EXPECT_EQ(call(panel.port(), {"GET", "/staff/reports/1x", "", cookie}).status, 404u);

    const clientAnswer out = call(panel.port(), {"POST", "/staff/logout", "", cookie});
    EXPECT_EQ(out.status, 200u);
    ASSERT_EQ(out.setCookies.size(), 1u);
    EXPECT_NE(out.setCookies[0].find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(call(panel.port(), {"GET", "/staff/reports", "", cookie}).status, 401u);
}

TEST_F(Panel, PageIsServedWithAStrictPolicy) {
    const clientAnswer page = call(panel.port(), {"GET", "/"});
    EXPECT_EQ(page.status, 200u);
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<html lang=\"tr\""), std::string::npos);
    for (const char* file : {"/staff.js", "/staff.css", "/logo.webp"}) EXPECT_EQ(call(panel.port(), {"GET", file}).status, 200u) << file;
    EXPECT_EQ(call(panel.port(), {"GET", "/nothing"}).status, 404u);
    EXPECT_EQ(call(panel.port(), {"DELETE", "/api/tarsk"}).status, 405u);
}

// 1,000 reports from 20 clients at once, each on its own keep-alive connection: every report is
// stored, and none waited for the database's lock as long as its 5 s busy timeout. (How fast reports
// are stored is the benchmark's figure.)
TEST(PanelIntake, BurstOfReportsIsKeptWhole) {
    ASSERT_TRUE(initCrypto());
    runningPanel panel(unixMillis, {}, [](panelConfig& c) {
        c.reportsPerAddressPerMinute = 0;
        c.reportsPerTokenPerMinute = 0;
    });
    constexpr int clients = 20;
    constexpr int perClient = 50;
    std::atomic<int> accepted{0};
    std::atomic<long long> slowestMicros{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            panelClient client(panel.port());
            for (int i = 0; i < perClient; ++i) {
                reportFields f;
                f.name = "burst_" + std::to_string(c) + "_" + std::to_string(i);
                f.code = std::to_string(100000 + c * perClient + i);
                f.findings = {"vape", "~ahk", "wurst (geçmişte çalıştırılmış)"};
                const auto start = std::chrono::steady_clock::now();
                const clientAnswer a = client.send({"POST", "/api/tarsk", reportBody(f)});
                const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count();
                long long seen = slowestMicros.load();
                while (micros > seen && !slowestMicros.compare_exchange_weak(seen, micros)) {
                }
                if (a.status == 200) accepted.fetch_add(1);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(accepted.load(), clients * perClient);
    EXPECT_EQ(panel.store->count(), clients * perClient);
    EXPECT_LT(slowestMicros.load(), 5'000'000) << "slowest answer in microseconds";
}

// Five posts a minute from one address by default, refilled evenly (one every 12 s), for reports
// whose code is not in use; another address has its own allowance. Refused posts count too.
TEST_F(Panel, ReportsAreRateLimitedPerAddress) {
    reportFields f;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(post(reportBody(f)).status, 200u) << i;
    EXPECT_EQ(post("not json").status, 400u);  // the fifth
    const clientAnswer limited = post(reportBody(f));
    EXPECT_EQ(limited.status, 429u);
    EXPECT_EQ(limited.body, "çok fazla rapor");
    EXPECT_EQ(post("not json").status, 429u);
    EXPECT_EQ(callFrom("127.0.0.2", panel.port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u);
    now += 11999;
    EXPECT_EQ(post(reportBody(f)).status, 429u);
    now += 1;
    EXPECT_EQ(post(reportBody(f)).status, 200u);
    EXPECT_EQ(post(reportBody(f)).status, 429u);
    EXPECT_EQ(panel.store->count(), 4 + 1 + 1);
}

TEST(PanelIntake, ReportsAreRateLimitedPerToken) {
    ASSERT_TRUE(initCrypto());
    std::int64_t now = 1'700'000'000'000;
    runningPanel panel([&now] { return now; }, {}, [](panelConfig& c) {
        c.reportsPerAddressPerMinute = 0;
        c.reportsPerTokenPerMinute = 3;
    });
    reportFields mine;
    reportFields other;
    other.token = "other-token-45";
    reportFields wrong;
    wrong.token = "not-a-token-00";
    struct row {
        const char* from;
        const reportFields* fields;
        unsigned status;
    };
    const row rows[] = {
        {"127.0.0.2", &mine, 200},  {"127.0.0.3", &mine, 200},  {"127.0.0.4", &wrong, 401},
        {"127.0.0.4", &mine, 200},  {"127.0.0.5", &mine, 429},  {"127.0.0.5", &other, 200},
        {"127.0.0.6", &wrong, 401},  // an unknown token is refused as before, never limited
    };
    for (const row& r : rows)
        EXPECT_EQ(callFrom(r.from, panel.port(), {"POST", "/api/tarsk", reportBody(*r.fields)}).status, r.status)
            << r.from << " " << r.fields->token;
    now += 20'000;  // one more report for the token
    EXPECT_EQ(callFrom("127.0.0.7", panel.port(), {"POST", "/api/tarsk", reportBody(mine)}).status, 200u);
    EXPECT_EQ(callFrom("127.0.0.7", panel.port(), {"POST", "/api/tarsk", reportBody(mine)}).status, 429u);
}

// Above the configured size the database takes no more reports: 507 and one line in the log;
// once retention has made room, reports are taken again.
TEST(PanelIntake, DatabaseCeilingRefusesReportsWith507) {
    ASSERT_TRUE(initCrypto());
    runningPanel panel(unixMillis, {}, [](panelConfig& c) {
        c.reportsPerAddressPerMinute = 0;
        c.maxDatabaseMB = 1;
        c.unissuedSharePercent = 100;  // these reports' codes were never issued
    });
    reportFields f;
    padTo(f, 60 * 1024);
    clientAnswer a;
    int stored = 0;
    for (; stored < 100; ++stored) {
        a = call(panel.port(), {"POST", "/api/tarsk", reportBody(f)});
        if (a.status != 200) break;
    }
    EXPECT_EQ(a.status, 507u);
    EXPECT_EQ(a.body, "depolama dolu");
    EXPECT_GE(stored, 10);  // about 1 MiB of reports went in first
    EXPECT_EQ(panel.store->count(), stored);
    EXPECT_EQ(call(panel.port(), {"POST", "/api/tarsk", reportBody(f)}).status, 507u);
    {
        std::lock_guard lock(panel.logMu);
        ASSERT_EQ(panel.log.size(), 1u);  // logged once, not for every refusal
        EXPECT_NE(panel.log[0].find("ceiling of 1 MiB (max_database_mb): reports are refused with 507"),
                  std::string::npos)
            << panel.log[0];
    }
    panel.store->deleteReceivedBefore(unixMillis() + 1000);
    EXPECT_EQ(call(panel.port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u);
    std::lock_guard lock(panel.logMu);
    ASSERT_EQ(panel.log.size(), 2u);
    EXPECT_NE(panel.log[1].find("below its ceiling again"), std::string::npos) << panel.log[1];
}

// Reports are refused once the data reaches the ceiling, not only once it is past it.
TEST(PanelIntake, TheCeilingRefusesOnceItIsReached) {
    std::vector<std::string> log;
    intakeGuard guard(monotonicMillis, 0, 0, 4 << 20, [&log](const std::string& line) { log.push_back(line); });
    EXPECT_TRUE(guard.roomFor((4 << 20) - 1));
    EXPECT_FALSE(guard.full());
    EXPECT_FALSE(guard.roomFor(4 << 20));  // exactly max_database_mb
    EXPECT_TRUE(guard.full());
    EXPECT_FALSE(guard.roomFor((4 << 20) + 1));
    EXPECT_TRUE(guard.roomFor((4 << 20) - 4096));
    EXPECT_EQ(log.size(), 2u);
    intakeGuard unbounded(monotonicMillis, 0, 0, 0, {});
    EXPECT_TRUE(unbounded.roomFor(std::int64_t{1} << 50));
}

// A hostile sender's "<" (one byte in its body) used to be stored as six: each text is stored as
// received, so the database grows by at most a fifth more than the bodies it took.
TEST(PanelIntake, AReportTakesAtMostAFifthMoreRoomThanItsBody) {
    ASSERT_TRUE(initCrypto());
    runningPanel panel(unixMillis, {}, [](panelConfig& c) {
        c.reportsPerAddressPerMinute = 0;
        c.reportsPerTokenPerMinute = 0;
    });
    reportFields f;
    f.findings.assign(100, std::string(600, '<'));
    const std::string raw = json::parse(reportBody(f)).dump();  // "<" as itself, not \u003c
    ASSERT_LT(raw.size(), maxReportBytes);
    const std::int64_t before = panel.store->usedBytes();
    std::int64_t sent = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(call(panel.port(), {"POST", "/api/tarsk", raw}).status, 200u);
        sent += static_cast<std::int64_t>(raw.size());
    }
    const std::int64_t grown = panel.store->usedBytes() - before;
    EXPECT_LE(grown * 5, sent * 6) << grown << " bytes stored for " << sent << " bytes of reports";
    EXPECT_EQ(panel.store->list("", 1).at(0).findings, f.findings);
}

// At the ceiling the reports beyond the retention go first; what is still refused is shown on the
// staff page ("storageFull" in /staff/me), until there is room again.
TEST(PanelIntake, AtTheCeilingOldReportsGoFirstAndStaffAreTold) {
    ASSERT_TRUE(initCrypto());
    std::int64_t now = 1'700'000'000'000;
    runningPanel panel([&now] { return now; }, {}, [](panelConfig& c) {
        c.reportsPerAddressPerMinute = 0;
        c.maxDatabaseMB = 1;
        c.retentionDays = 2;
        c.unissuedSharePercent = 100;  // these reports' codes were never issued
    });
    std::string error;
    ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error));
    const clientAnswer login = call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    ASSERT_EQ(login.status, 200u);
    const std::string cookie = cookieOf(login);
    const auto storageFull = [&] {
        return json::parse(call(panel.port(), {"GET", "/staff/me", "", cookie}).body)["storageFull"].get<bool>();
    };
    EXPECT_FALSE(storageFull());
    reportFields f;
    padTo(f, 60 * 1024);
    int stored = 0;
    while (stored < 100 && call(panel.port(), {"POST", "/api/tarsk", reportBody(f)}).status == 200) ++stored;
    ASSERT_GE(stored, 10);
    EXPECT_EQ(call(panel.port(), {"POST", "/api/tarsk", reportBody(f)}).status, 507u);  // all within the retention
    EXPECT_TRUE(storageFull());
    now += 2LL * 24 * 3600 * 1000 + 1;  // the stored ones are now beyond the retention
    EXPECT_EQ(call(panel.port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u);
    EXPECT_EQ(panel.store->count(), 1);
    EXPECT_FALSE(storageFull());
}

// Behind a reverse proxy: the public origin decides Origin, Host and the cookie's Secure flag, and
// only the trusted proxy may say who the client is.
TEST(PanelProxy, PublicOriginAndForwardedAddresses) {
    ASSERT_TRUE(initCrypto());
    runningPanel panel(unixMillis, {}, [](panelConfig& c) {
        c.publicOrigin = "https://panel.example.net";
        c.publicHost = "panel.example.net";
        c.publicSecure = true;
        c.trustedProxies = {"127.0.0.1"};
    });
    std::string error;
    ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error));
    const std::string body = R"({"name":"ayse","password":"parola-1234"})";
    const auto login = [&](const std::string& origin, const std::string& host) {
        clientRequest r{"POST", "/staff/login", body, "", origin};
        r.host = host;
        r.forwardedFor = "203.0.113.7";
        return call(panel.port(), r);
    };
    struct row {
        const char* origin;
        const char* host;
        unsigned status;
    };
    const row rows[] = {
        {"http://panel.example.net", "panel.example.net", 403},   // the proxy's plain side is not the origin
        {"https://127.0.0.1", "127.0.0.1", 421},
        {"https://evil.example", "panel.example.net", 403},
        {"https://panel.example.net", "evil.example", 421},
    };
    for (const row& r : rows) EXPECT_EQ(login(r.origin, r.host).status, r.status) << r.origin << " " << r.host;
    const clientAnswer ok = login("https://panel.example.net", "Panel.Example.net");
    ASSERT_EQ(ok.status, 200u) << ok.body;
    ASSERT_EQ(ok.setCookies.size(), 1u);
    EXPECT_TRUE(ok.setCookies[0].ends_with("; Secure")) << ok.setCookies[0];
    clientRequest page{"GET", "/"};
    page.host = "other.example";
    EXPECT_EQ(call(panel.port(), page).status, 421u);

    // The program's requests carry whatever host the shop's proxy gives them.
    reportFields f;
    clientRequest report{"POST", "/api/tarsk", reportBody(f)};
    report.host = "shop.velmora.example";
    report.forwardedFor = "198.51.100.1, 203.0.113.7";
    EXPECT_EQ(call(panel.port(), report).status, 200u);
    EXPECT_EQ(callFrom("127.0.0.2", panel.port(), report).status, 200u);  // not a proxy: its header is ignored
    const auto stored = panel.store->list("", 10);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].remote, "203.0.113.7");
    EXPECT_EQ(stored[0].remote, "127.0.0.2");
}

TEST(PanelThreads, AConnectionWithoutAThreadIsClosedAndTheServerGoesOn) {
    ASSERT_TRUE(initCrypto());
    // More refusals than the table of connections has room for: an entry left behind by a refused
    // start would fill it, and the request after them would find the server full.
    auto refusals = std::make_shared<std::atomic<int>>(0);
    listenSettings listen;
    listen.startThread = [refusals](const std::function<void()>& work) {
        if (refusals->load() > 0) {
            --*refusals;
            return false;
        }
        return startThread(work);
    };
    listen.maxConnections = 8;
    listen.spareThreads = 0;
    runningPanel panel(unixMillis, listen);
    // The watcher started, and the one connection thread so far stays with its open connection.
    panelClient held(panel.port());
    ASSERT_EQ(held.send({"GET", "/api/tarsk?v=2.1"}).status, 200u);
    const int refused = 12;
    refusals->store(refused);
    for (int i = 0; i < refused; ++i) {
        const clientAnswer a = call(panel.port(), {"GET", "/api/tarsk?v=2.1"});
        ASSERT_EQ(a.status, 0u) << "connection " << i << " was answered without a thread";
    }
    EXPECT_EQ(refusals->load(), 0);
    EXPECT_EQ(call(panel.port(), {"GET", "/api/tarsk?v=2.1"}).status, 200u);
}

TEST(PanelThreads, AServerWithoutItsWatcherDoesNotStart) {
    std::string error;
    listenSettings listen;
    int starts = 0;
    listen.startThread = [&starts](const std::function<void()>&) {
        ++starts;
        return false;
    };
    auto server = panelServer::listen(listen, error);
    ASSERT_TRUE(server) << error;
    EXPECT_FALSE(server->serve([](const panelRequest&) { return panelResponse{}; }));
    EXPECT_EQ(starts, 1);
}

// add-staff reads the password twice; both must agree.
TEST(PanelCommand, AddStaffStoresAHashOnly) {
    ASSERT_TRUE(initCrypto());
    tempDir dir;
    const std::string db = (dir.path / "r.db").string();
    const std::string conf = (dir.path / "panel.conf").string();
    std::ofstream(conf) << "database = " << db << "\ntoken = test-token-123\n";
    const auto addStaff = [&](const std::string& input) {
        const std::string command = std::string(VELMORA_PANEL_BINARY) + " --config " + conf +
                                    " add-staff ayse >/dev/null 2>&1";
        FILE* pipe = popen(command.c_str(), "w");
        fputs(input.c_str(), pipe);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(addStaff("parola-1234\nparola-1235\n"), 1);
    EXPECT_EQ(addStaff("kisa\nkisa\n"), 1);
    EXPECT_EQ(addStaff("parola-1234\n"), 1);
    std::string error;
    EXPECT_FALSE(reportStore::open(db, error)->staffHash("ayse"));
    EXPECT_EQ(addStaff("parola-1234\nparola-1234\n"), 0);
    auto store = reportStore::open(db, error);
    const auto hash = store->staffHash("ayse");
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->find("parola"), std::string::npos);
    hashingSlots slots;
    EXPECT_EQ(checkLogin(*store, slots, "ayse", "parola-1234"), loginOutcome::accepted);
}

}  // namespace


namespace {

// The panel program itself: it removes expired reports when it starts and ends cleanly on SIGTERM.
TEST(PanelCommand, ServesDeletesExpiredReportsAndStopsOnSigterm) {
    tempDir dir;
    const std::string db = (dir.path / "r.db").string();
    const std::string conf = (dir.path / "panel.conf").string();
    std::ofstream(conf) << "listen = 127.0.0.1:0\ndatabase = " << db << "\ntoken = test-token-123\nretention_days = 2\n";
    {
        std::string error;
        auto store = reportStore::open(db, error);
        ASSERT_TRUE(store) << error;
        storedReport old;
        old.received = unixMillis() - 3LL * 24 * 3600 * 1000;
        old.name = "eski";
        storedReport recent = old;
        recent.received = unixMillis() - 1LL * 24 * 3600 * 1000;
        recent.name = "yeni";
        ASSERT_TRUE(store->add(old, error) && store->add(recent, error)) << error;
    }

    const panelProgram program = startPanelProgram(conf);
    ASSERT_NE(program.port, 0) << program.firstLine;
    const pid_t pid = program.pid;
    const std::uint16_t port = program.port;
    EXPECT_EQ(call(port, {"GET", "/api/tarsk?v=2.1"}).status, 200u);

    // Retention runs in its own thread at start: wait for it by asking the database again.
    std::string error;
    auto store = reportStore::open(db, error);
    ASSERT_TRUE(store) << error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (store->count() != 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    const auto left = store->list("", 10);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "yeni");

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// Two panel programs on one PostgreSQL database, reports sent to both at once, and one of them
// killed (SIGKILL) in the middle: every report that either acknowledged is in the database.
class PanelPrograms : public ::testing::TestWithParam<storeKind> {};
INSTANTIATE_TEST_SUITE_P(Stores, PanelPrograms, ::testing::Values(storeKind::postgres),
                         [](const auto& info) { return storeKindName(info.param); });

TEST_P(PanelPrograms, AKilledPanelLosesNothingItAcknowledged) {
    testDatabase db(GetParam());
    ASSERT_TRUE(db.error.empty()) << db.error;
    const std::string conf = (db.dir.path / "panel.conf").string();
    std::ofstream(conf) << "listen = 127.0.0.1:0\ndatabase = " << db.database << "\ndatabase_password_file = "
                        << db.passwordFile
                        << "\ntoken = test-token-123\nreport_rate_per_address = 0\nreport_rate_per_token = 0\n";
    panelProgram a = startPanelProgram(conf);
    const panelProgram b = startPanelProgram(conf);
    ASSERT_NE(a.port, 0) << a.firstLine;
    ASSERT_NE(b.port, 0) << b.firstLine;

    constexpr int senders = 4;
    constexpr int perSender = 60;
    std::atomic<int> acknowledgedByA{0};
    std::atomic<int> done{0};
    std::mutex mu;
    std::vector<std::string> acknowledged;
    std::vector<std::thread> threads;
    for (int t = 0; t < senders; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < perSender; ++i) {
                const bool toA = (i + t) % 2 == 0;
                reportFields f;
                f.name = "p" + std::to_string(t) + "_" + std::to_string(i);
                const clientAnswer answer = call(toA ? a.port : b.port, {"POST", "/api/tarsk", reportBody(f)});
                if (answer.status != 200u) continue;  // refused or cut off: the program sends it again
                if (toA) ++acknowledgedByA;
                std::lock_guard lock(mu);
                acknowledged.push_back(f.name);
            }
            ++done;
        });
    // A dies once it has acknowledged some reports, while the others are on their way.
    while (acknowledgedByA < 20 && done < senders) std::this_thread::yield();
    EXPECT_EQ(kill(a.pid, SIGKILL), 0);
    for (auto& thread : threads) thread.join();
    EXPECT_GE(acknowledgedByA, 20);
    int status = 0;
    waitpid(a.pid, &status, 0);

    std::string error;
    auto store = db.open(error);
    ASSERT_TRUE(store) << error;
    std::set<std::string> stored;
    for (const storedReport& r : store->list("", senders * perSender + 10)) stored.insert(r.name);
    for (const std::string& name : acknowledged) EXPECT_TRUE(stored.contains(name)) << name;
    EXPECT_GE(acknowledged.size(), static_cast<std::size_t>(senders * perSender / 2));  // B took its half
    kill(b.pid, SIGTERM);
    waitpid(b.pid, &status, 0);
}

}  // namespace

namespace {

// The panel program under libfaketime, whose wall clock the test steps back a day while it runs
// (the monotonic clock is left alone, as a step of the system's clock leaves it): rate limits keep
// refilling, a session holds, and the report for a code issued just before is its answer, not
// "verilmemiş kod"; the report is stored with the wall-clock time it was received at.
TEST(PanelCommand, ABackwardClockStepChangesNoDecision) {
    const char* faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    ASSERT_EQ(access(faketime, R_OK), 0) << "libfaketime is missing (scripts/setup-deps.sh installs it)";
    tempDir dir;
    const std::string db = (dir.path / "r.db").string();
    const std::string conf = (dir.path / "panel.conf").string();
    const std::string stamp = (dir.path / "faketime").string();
    std::ofstream(conf) << "listen = 127.0.0.1:0\ndatabase = " << db
                        << "\ntoken = test-token-123\nreport_rate_per_address = 120\n";
    std::ofstream(stamp) << "+0\n";
    {
        std::string error;
        auto store = reportStore::open(db, error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->setStaff("ayse", *hashPassword("parola-1234"), error)) << error;
    }
    const panelProgram program = startPanelProgram(conf, {{"LD_PRELOAD", faketime},
                                                          {"FAKETIME_TIMESTAMP_FILE", stamp},
                                                          {"FAKETIME_NO_CACHE", "1"},
                                                          {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
                                                          // libfaketime comes before the sanitizer's library
                                                          {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    ASSERT_NE(program.port, 0) << program.firstLine;
    const pid_t pid = program.pid;
    const std::uint16_t port = program.port;

    const clientAnswer login = call(port, {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    ASSERT_EQ(login.status, 200u) << login.body;
    const std::string cookie = cookieOf(login);
    const json code = json::parse(call(port, {"POST", "/staff/codes", "", cookie}).body);
    ASSERT_EQ(code["state"], "waiting");
    reportFields other;
    other.code = "999999";
    int taken = 0;
    while (taken < 200 && call(port, {"POST", "/api/tarsk", reportBody(other)}).status == 200) ++taken;
    ASSERT_LT(taken, 200);  // the address's allowance is used up

    std::ofstream(stamp) << "-1d\n";  // the wall clock steps back a day
    const std::int64_t stepped = unixMillis() - 24LL * 3600 * 1000;
    EXPECT_EQ(call(port, {"GET", "/staff/me", "", cookie}).status, 200u);  // the session holds
    // The allowance comes back as time passes (half a second a report), whatever the wall clock says.
    reportFields answer;
    answer.code = code["code"];
    clientAnswer posted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((posted = call(port, {"POST", "/api/tarsk", reportBody(answer)})).status == 429 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(posted.status, 200u) << posted.body;
    const json state =
        json::parse(call(port, {"GET", "/staff/codes/" + std::to_string(code["id"].get<std::int64_t>()), "", cookie}).body);
    EXPECT_EQ(state["state"], "reported");
    ASSERT_EQ(state["reports"].size(), 1u);
    EXPECT_EQ(state["reports"][0]["mark"], "");  // the code's answer, not "unissued"
    EXPECT_NEAR(state["reports"][0]["received"].get<double>(), static_cast<double>(stepped), 60'000.0);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
