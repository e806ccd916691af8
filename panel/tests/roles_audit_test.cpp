// Roles and the audit trail: what each role may reach, one row for every staff action (also those
// of the command line), the administrators' filters, rows no staff action removes, and rows that a
// kill -9 of the panel leaves in the database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <sqlite3.h>

#include "store_sqlite.h"
#include "test_client.h"

namespace {

using json = nlohmann::json;

class Roles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initCrypto()); }
    std::int64_t now = 1'700'000'000'000;
    runningPanel panel{[this] { return now; }};

    std::string login(const std::string& name, const std::string& password, const std::string& from = "127.0.0.1") {
        const clientAnswer a = callFrom(from, panel.port(), {"POST", "/staff/login",
                                                             json{{"name", name}, {"password", password}}.dump()});
        EXPECT_EQ(a.status, 200u) << a.body;
        return cookieOf(a);
    }
    std::string account(const std::string& name, const std::string& password, const std::string& role = {}) {
        std::string error;
        EXPECT_TRUE(panel.store->setStaff(name, *hashPassword(password), error, role)) << error;
        return login(name, password);
    }
    clientAnswer get(const std::string& target, const std::string& cookie, const std::string& from = "127.0.0.1") {
        return callFrom(from, panel.port(), {"GET", target, "", cookie});
    }
    clientAnswer post(const std::string& target, const std::string& body, const std::string& cookie) {
        return call(panel.port(), {"POST", target, body, cookie});
    }
    std::vector<auditEntry> rows(const std::string& action = {}) {
        auditFilter f;
        f.action = action;
        return panel.store->audit(f);
    }
};

// The first account administers; the next ones are staff unless given the role. Staff get 403 on
// every administrators' route and keep codes and reports.
TEST_F(Roles, TheFirstAccountAdministersAndStaffAreKeptFromTheAdministratorsRoutes) {
    const std::string admin = account("ayse", "parola-1234", "yetkili");  // the first: always yönetici
    const std::string staff = account("mehmet", "parola-5678");
    const std::string second = account("zeynep", "parola-9012", "yönetici");
    EXPECT_EQ(panel.store->staffRole("ayse"), "yönetici");
    EXPECT_EQ(panel.store->staffRole("mehmet"), "yetkili");
    EXPECT_EQ(panel.store->staffRole("zeynep"), "yönetici");
    EXPECT_EQ(json::parse(get("/staff/me", admin).body)["role"], "yönetici");
    EXPECT_EQ(json::parse(get("/staff/me", staff).body)["role"], "yetkili");
    struct route {
        const char* method;
        const char* target;
        const char* body;
    };
    const route adminRoutes[] = {
        {"GET", "/staff/admin/audit", ""},
        {"GET", "/staff/admin/audit?action=login", ""},
        {"GET", "/staff/admin/settings", ""},
        {"GET", "/staff/admin/accounts", ""},
        {"POST", "/staff/admin/accounts", R"({"name":"yeni","password":"parola-0000","role":"yönetici"})"},
        {"POST", "/staff/admin/accounts/remove", R"({"name":"ayse"})"},
        {"GET", "/staff/admin/nothing", ""},
    };
    for (const route& r : adminRoutes) {
        const clientAnswer a = call(panel.port(), {r.method, r.target, r.body, staff});
        EXPECT_EQ(a.status, 403u) << r.target;
        EXPECT_EQ(a.body, "yetki yok") << r.target;
    }
    EXPECT_EQ(panel.store->staffRole("yeni"), std::nullopt);
    EXPECT_EQ(panel.store->staffRole("ayse"), "yönetici");
    EXPECT_EQ(get("/staff/admin/audit", admin).status, 200u);
    EXPECT_EQ(get("/staff/admin/settings", second).status, 200u);
    EXPECT_EQ(get("/staff/admin/nothing", admin).status, 404u);
    // Staff keep their own routes.
    EXPECT_EQ(get("/staff/reports", staff).status, 200u);
    EXPECT_EQ(post("/staff/codes", "", staff).status, 200u);
}

// An administrator adds accounts, gives them another role or password (their sessions end) and
// removes them; the only administrator can neither go nor lose the role.
TEST_F(Roles, AdministratorsManageAccounts) {
    const std::string admin = account("ayse", "parola-1234");
    const std::string staff = account("mehmet", "parola-5678");
    EXPECT_EQ(post("/staff/admin/accounts", R"({"name":"ayse","password":"parola-1234","role":"yetkili"})", admin).status,
              409u);
    EXPECT_EQ(post("/staff/admin/accounts/remove", R"({"name":"ayse"})", admin).status, 409u);
    EXPECT_EQ(post("/staff/admin/accounts", R"({"name":"a b","password":"parola-1234"})", admin).status, 400u);
    EXPECT_EQ(post("/staff/admin/accounts", R"({"name":"ali","password":"kısa"})", admin).status, 400u);
    EXPECT_EQ(post("/staff/admin/accounts", R"({"name":"ali","password":"parola-4444","role":"patron"})", admin).status,
              400u);
    const clientAnswer added = post("/staff/admin/accounts", R"({"name":"ali","password":"parola-4444"})", admin);
    ASSERT_EQ(added.status, 200u) << added.body;
    EXPECT_EQ(json::parse(added.body),
              json::parse(R"([{"name":"ali","role":"yetkili"},{"name":"ayse","role":"yönetici"},)"
                          R"({"name":"mehmet","role":"yetkili"}])"));
    login("ali", "parola-4444");
    ASSERT_EQ(post("/staff/admin/accounts", R"({"name":"mehmet","password":"parola-7777","role":"yönetici"})", admin).status,
              200u);
    EXPECT_EQ(get("/staff/me", staff).status, 401u);  // the old password's session ended
    const std::string promoted = login("mehmet", "parola-7777");
    EXPECT_EQ(get("/staff/admin/audit", promoted).status, 200u);
    ASSERT_EQ(post("/staff/admin/accounts/remove", R"({"name":"ali"})", admin).status, 200u);
    EXPECT_EQ(panel.store->staffRole("ali"), std::nullopt);
    EXPECT_EQ(post("/staff/admin/accounts/remove", R"({"name":"ali"})", admin).status, 404u);
    // Now that there are two administrators, one may be made staff.
    EXPECT_EQ(post("/staff/admin/accounts", R"({"name":"ayse","password":"parola-1234","role":"yetkili"})", promoted).status,
              200u);
    EXPECT_EQ(panel.store->staffRole("ayse"), "yetkili");
}

// Every staff action is one row with who, when, from where and what; the filters find them by
// account and by action, newest first.
TEST_F(Roles, EveryStaffActionIsOneRow) {
    const std::string admin = account("ayse", "parola-1234");
    const std::string staff = login("ayse", "parola-1234", "127.0.0.9");  // a second session, elsewhere
    reportFields f;
    f.name = "Supheli_1";
    ASSERT_EQ(call(panel.port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u);
    const std::int64_t reportId = panel.store->list("", 1).at(0).id;
    now += 1000;
    ASSERT_EQ(get("/staff/reports/" + std::to_string(reportId), staff, "127.0.0.9").status, 200u);
    ASSERT_EQ(call(panel.port(), {"POST", "/staff/codes", R"({"player":"Oyuncu_7"})", admin}).status, 200u);
    ASSERT_EQ(get("/staff/admin/settings", admin).status, 200u);
    ASSERT_EQ(post("/staff/admin/accounts", R"({"name":"mehmet","password":"parola-5678"})", admin).status, 200u);
    ASSERT_EQ(post("/staff/admin/accounts", R"({"name":"mehmet","password":"parola-5679"})", admin).status, 200u);
    ASSERT_EQ(post("/staff/admin/accounts", R"({"name":"mehmet","password":"parola-5679","role":"yönetici"})", admin).status,
              200u);
    ASSERT_EQ(post("/staff/admin/accounts/remove", R"({"name":"mehmet"})", admin).status, 200u);
    ASSERT_EQ(callFrom("127.0.0.9", panel.port(), {"POST", "/staff/logout", "", staff}).status, 200u);
    // Reads that change nothing and refusals are no actions.
    ASSERT_EQ(get("/staff/reports", admin).status, 200u);
    ASSERT_EQ(get("/staff/reports/999", admin).status, 404u);

    const std::vector<auditEntry> all = rows();
    std::vector<std::string> actions;
    for (const auditEntry& e : all) actions.push_back(e.action);
    EXPECT_EQ(actions, (std::vector<std::string>{"logout", "staff-removed", "role", "password", "staff-added", "settings",
                                                 "code", "report", "login", "login"}));
    const auditEntry& opened = all.at(7);
    EXPECT_EQ(opened.staff, "ayse");
    EXPECT_EQ(opened.remote, "127.0.0.9");
    EXPECT_EQ(opened.at, now);
    EXPECT_EQ(opened.report, reportId);
    EXPECT_EQ(opened.detail, "Supheli_1 123456");
    EXPECT_NE(all.at(6).detail.find("Oyuncu_7"), std::string::npos);
    EXPECT_EQ(all.at(0).remote, "127.0.0.9");

    const json filtered = json::parse(get("/staff/admin/audit?action=login", admin).body);
    ASSERT_EQ(filtered.size(), 2u);
    EXPECT_EQ(filtered[0]["remote"], "127.0.0.9");
    EXPECT_EQ(filtered[1]["remote"], "127.0.0.1");
    EXPECT_TRUE(filtered[0]["report"].is_null());
    const json byName = json::parse(get("/staff/admin/audit?staff=ayse&action=report", admin).body);
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0]["report"], reportId);
    EXPECT_EQ(json::parse(get("/staff/admin/audit?staff=mehmet", admin).body).size(), 0u);
    const json page = json::parse(get("/staff/admin/audit?before=" + std::to_string(all.at(1).id), admin).body);
    EXPECT_EQ(page.size(), all.size() - 2);
    EXPECT_EQ(get("/staff/admin/audit?action=nothing", admin).status, 400u);
    EXPECT_EQ(get("/staff/admin/audit?before=x", admin).status, 400u);
}

// No route removes a row, the database refuses to change one, and the retention keeps a row while
// the report it names is stored.
TEST_F(Roles, NoStaffActionRemovesARowAndRetentionKeepsThoseOfStoredReports) {
    const std::string admin = account("ayse", "parola-1234");
    ASSERT_EQ(call(panel.port(), {"POST", "/api/tarsk", reportBody({})}).status, 200u);
    const std::int64_t reportId = panel.store->list("", 1).at(0).id;
    ASSERT_EQ(get("/staff/reports/" + std::to_string(reportId), admin).status, 200u);
    const std::size_t before = rows().size();
    for (const char* method : {"DELETE", "PUT", "PATCH", "POST"})
        EXPECT_NE(call(panel.port(), {method, "/staff/admin/audit", "", admin}).status, 200u) << method;
    EXPECT_EQ(rows().size(), before);

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(panel.config.database.c_str(), &raw), SQLITE_OK);
    sqliteHandle db(raw);
    EXPECT_NE(sqlite3_exec(db.get(), "UPDATE audit SET staff = 'kimse'", nullptr, nullptr, nullptr), SQLITE_OK);
    db.reset();
    EXPECT_EQ(rows("report").at(0).staff, "ayse");

    // Past the retention the login row goes; the row of the report that is still stored stays.
    EXPECT_EQ(panel.store->deleteAuditBefore(now + 1), 1);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().at(0).action, "report");
    panel.store->deleteReceivedBefore(now + 1);
    EXPECT_EQ(panel.store->deleteAuditBefore(now + 1), 1);
    EXPECT_TRUE(rows().empty());
}

// The command line's add-staff and remove-staff: the role, and their rows in the trail.
TEST_F(Roles, TheCommandLineSetsRolesAndIsRecorded) {
    const std::string conf = (panel.dir.path / "panel.conf").string();
    std::ofstream(conf) << "database = " << panel.config.database << "\ntoken = test-token-123\n";
    const auto command = [&](const std::string& args, const std::string& input) {
        FILE* pipe = popen((std::string(VELMORA_PANEL_BINARY) + " --config " + conf + " " + args + " >/dev/null 2>&1").c_str(), "w");
        fputs(input.c_str(), pipe);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(command("add-staff ayse --role yetkili", "parola-1234\nparola-1234\n"), 0);
    EXPECT_EQ(panel.store->staffRole("ayse"), "yönetici");  // the first account
    EXPECT_EQ(command("add-staff mehmet", "parola-5678\nparola-5678\n"), 0);
    EXPECT_EQ(panel.store->staffRole("mehmet"), "yetkili");
    EXPECT_EQ(command("--role yönetici add-staff mehmet", "parola-5678\nparola-5678\n"), 0);
    EXPECT_EQ(panel.store->staffRole("mehmet"), "yönetici");
    EXPECT_EQ(command("add-staff zeynep --role patron", "parola-9012\nparola-9012\n"), 1);
    EXPECT_EQ(command("remove-staff mehmet --role yetkili", ""), 2);
    EXPECT_EQ(command("remove-staff mehmet", ""), 0);
    std::vector<std::string> actions;
    for (const auditEntry& e : rows()) {
        actions.push_back(e.action + " " + e.detail);
        EXPECT_TRUE(e.staff.starts_with("komut satırı (")) << e.staff;
        EXPECT_EQ(e.remote, "");
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"staff-removed mehmet", "role mehmet (yönetici)",
                                                 "staff-added mehmet (yetkili)", "staff-added ayse (yönetici)"}));
}

// The panel program killed with SIGKILL right after its answers: every action it answered has its
// row in the database it leaves.
TEST(AuditTrail, SurvivesAKill9) {
    ASSERT_TRUE(initCrypto());
    tempDir dir;
    const std::string db = (dir.path / "r.db").string();
    const std::string conf = (dir.path / "panel.conf").string();
    std::ofstream(conf) << "listen = 127.0.0.1:0\ndatabase = " << db << "\ntoken = test-token-123\n";
    {
        std::string error;
        auto store = reportStore::open(db, error);
        ASSERT_TRUE(store && store->setStaff("ayse", *hashPassword("parola-1234"), error)) << error;
    }
    const panelProgram program = startPanelProgram(conf);
    ASSERT_NE(program.port, 0) << program.firstLine;
    const clientAnswer login = call(program.port, {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    ASSERT_EQ(login.status, 200u) << login.body;
    const std::string cookie = cookieOf(login);
    ASSERT_EQ(call(program.port, {"POST", "/api/tarsk", reportBody({})}).status, 200u);
    ASSERT_EQ(call(program.port, {"GET", "/staff/reports/1", "", cookie}).status, 200u);
    ASSERT_EQ(call(program.port, {"POST", "/staff/codes", "", cookie}).status, 200u);
    ASSERT_EQ(call(program.port, {"GET", "/staff/admin/settings", "", cookie}).status, 200u);
    ASSERT_EQ(kill(program.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(program.pid, &status, 0), program.pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    std::string error;
    auto store = reportStore::open(db, error);
    ASSERT_TRUE(store) << error;
    std::vector<std::string> actions;
    for (const auditEntry& e : store->audit({})) actions.push_back(e.action);
    EXPECT_EQ(actions, (std::vector<std::string>{"settings", "code", "report", "login"}));
}

}  // namespace
