#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <thread>

#include "codes.h"
#include "test_client.h"
#include "test_database.h"

namespace {

using json = nlohmann::json;

constexpr std::int64_t minute = 60 * 1000;

// Hands out the given codes in turn and then the last one again, so that a test decides what is drawn.
std::function<std::string()> drawing(std::vector<std::string> codes) {
    auto queue = std::make_shared<std::deque<std::string>>(codes.begin(), codes.end());
    return [queue] {
        std::string next = queue->front();
        if (queue->size() > 1) queue->pop_front();
        return next;
    };
}

storedReport reportFor(const std::string& code, std::int64_t received) {
    storedReport r;
    r.received = received;
    r.receivedMono = received;
    r.remote = "127.0.0.1";
    r.name = "Oyuncu";
    r.code = code;
    r.verdict = "clean";
    r.mc = "Vanilla 1.20.1";
    r.version = "2.1";
    return r;
}

TEST(CodeMark, FollowsTheLatestIssueBeforeTheReport) {
    issuedCode open;
    open.staff = "ayse";
    open.issued = 1000;
    open.expires = 1000 + 30 * minute;
    issuedCode answered = open;
    answered.report = 7;
    const struct {
        std::optional<issuedCode> latest;
        std::int64_t received;
        std::string mark;
    } cases[] = {
        {std::nullopt, 5000, markUnissued},
        {open, 1000, ""},
        {open, open.expires - 1, ""},
        {open, open.expires, markUnissued},  // no longer in use
        {answered, 5000, markRepeat},
        {answered, answered.expires + minute, markRepeat},
    };
    for (const auto& c : cases) EXPECT_EQ(reportMark(c.latest, {c.received, c.received}, "boot-1"), c.mark) << c.received;
}

// Within the boot it was issued in, a code's lifetime is counted on the monotonic clock, whatever
// the wall clock does; a code from another boot (or an older panel) is judged by the wall clock.
TEST(CodeMark, TheMonotonicClockDecidesWithinABoot) {
    issuedCode c;
    c.staff = "ayse";
    c.issued = 1'700'000'000'000;
    c.expires = c.issued + 30 * minute;
    c.monoIssued = 5000;
    c.monoExpires = 5000 + 30 * minute;
    c.boot = "boot-1";
    const std::int64_t hourBack = c.issued - 60 * minute;  // the wall clock stepped back an hour
    const struct {
        panelInstant at;
        const char* boot;
        std::string mark;
    } cases[] = {
        {{hourBack, 6000}, "boot-1", ""},
        {{c.issued + 31 * minute, 6000}, "boot-1", ""},                 // stepped forward
        {{c.issued + minute, 5000 + 30 * minute}, "boot-1", markUnissued},  // its time is up
        {{c.issued + minute, 4999}, "boot-1", markUnissued},             // before it was issued
        {{hourBack, 6000}, "boot-2", markUnissued},                      // another boot: the wall clock
        {{c.issued + minute, 1}, "boot-2", ""},
        {{c.issued + minute, 6000}, "", ""},                             // no boot known: the wall clock
        {{hourBack, 6000}, "", markUnissued},
    };
    for (const auto& k : cases)
        EXPECT_EQ(reportMark(c, k.at, k.boot), k.mark) << k.at.wall << " " << k.at.mono << " " << k.boot;
}

TEST(CodeMark, TextsAsTheStaffPageShowsThem) {
    EXPECT_EQ(markText(markUnissued), "verilmemiş kod");
    EXPECT_EQ(markText(markRepeat), "Bu koda birden fazla rapor geldi");
    EXPECT_EQ(markText(""), "");
}

TEST(CodeDraw, SixDigitsSpreadOverTheWholeRange) {
    ASSERT_TRUE(initCrypto());
    std::set<std::string> seen;
    bool leadingZero = false;
    for (int i = 0; i < 2000; ++i) {
        const std::string c = drawCode();
        ASSERT_EQ(c.size(), 6u) << c;
        for (char d : c) ASSERT_TRUE(d >= '0' && d <= '9') << c;
        leadingZero |= c[0] == '0';
        seen.insert(c);
    }
    EXPECT_GT(seen.size(), 1990u);  // 2000 draws from a million collide a couple of times at most
    EXPECT_TRUE(leadingZero);       // about 200 of 2000 start with 0
}

// The codes of either store.
class Codes : public ::testing::TestWithParam<storeKind> {
protected:
    testDatabase db{GetParam()};
    std::unique_ptr<reportStore> store;
    std::string error;

    void SetUp() override {
        ASSERT_TRUE(db.error.empty()) << db.error;
        store = db.open(error);
        ASSERT_TRUE(store) << error;
    }

    issuedCode issue(const std::string& code, std::int64_t now, const std::string& staff = "ayse") {
        auto c = store->issueCode(staff, "Oyuncu", {now, now}, 30 * minute, drawing({code}), error);
        EXPECT_TRUE(c) << error;
        return c.value_or(issuedCode{});
    }
    storedReport add(const std::string& code, std::int64_t received) {
        storedReport r = reportFor(code, received);
        EXPECT_TRUE(store->add(r, error)) << error;
        return r;
    }
};

TEST_P(Codes, IssuingSkipsCodesInUseAndReusesExpiredOnes) {
    const issuedCode first = issue("123456", 0);
    EXPECT_EQ(first.code, "123456");
    EXPECT_EQ(first.staff, "ayse");
    EXPECT_EQ(first.player, "Oyuncu");
    EXPECT_EQ(first.expires, 30 * minute);

    // While 123456 is in use the next draw is taken.
    auto second = store->issueCode("mehmet", "", {10, 10}, 30 * minute, drawing({"123456", "123456", "654321"}), error);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->code, "654321");

    // Once expired, the same code may be issued again.
    auto again = store->issueCode("mehmet", "", {30 * minute, 30 * minute}, 30 * minute, drawing({"123456"}), error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->code, "123456");
    EXPECT_NE(again->id, first.id);

    // Nothing free among the draws: no code, and a reason.
    EXPECT_FALSE(store->issueCode("mehmet", "", {30 * minute + 5, 30 * minute + 5}, 30 * minute, drawing({"123456", "654321"}), error));
    EXPECT_FALSE(error.empty());

    const auto found = store->findCode(second->id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->staff, "mehmet");
    EXPECT_FALSE(found->report);
    EXPECT_FALSE(store->findCode(999));
}

TEST_P(Codes, FirstReportAnswersTheCodeAndLaterOnesAreMarked) {
    const issuedCode c = issue("111111", 1000);
    const storedReport before = add("111111", 999);  // typed before the code was handed out
    const storedReport answer = add("111111", 2000);
    const storedReport repeat = add("111111", 3000);
    const storedReport stranger = add("222222", 3000);

    EXPECT_EQ(before.mark, markUnissued);
    EXPECT_EQ(answer.mark, "");
    EXPECT_EQ(answer.issuer, "ayse");
    EXPECT_EQ(repeat.mark, markRepeat);
    EXPECT_EQ(repeat.issuer, "ayse");
    EXPECT_EQ(stranger.mark, markUnissued);
    EXPECT_EQ(stranger.issuer, "");
    EXPECT_EQ(store->findCode(c.id)->report, answer.id);

    // The marks are stored with the reports.
    const auto listed = store->list("", 10);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].mark, markUnissued);
    EXPECT_EQ(listed[1].mark, markRepeat);
    EXPECT_EQ(listed[1].issuer, "ayse");
    EXPECT_EQ(store->find(answer.id)->issuer, "ayse");
}

TEST_P(Codes, ReportAfterTheExpiryDoesNotAnswerTheCode) {
    const issuedCode c = issue("333333", 0);
    const storedReport late = add("333333", c.expires);
    EXPECT_EQ(late.mark, markUnissued);
    EXPECT_FALSE(store->findCode(c.id)->report);

    // Issued anew, the code is answered by the next report, under its new issuer.
    const issuedCode renewed = issue("333333", c.expires + 1, "mehmet");
    const storedReport answer = add("333333", c.expires + 2);
    EXPECT_EQ(answer.mark, "");
    EXPECT_EQ(answer.issuer, "mehmet");
    EXPECT_EQ(store->findCode(renewed.id)->report, answer.id);
}

TEST_P(Codes, OfReportsArrivingAtOnceExactlyOneAnswersTheCode) {
    const issuedCode c = issue("444444", 0);
    std::vector<std::thread> senders;
    std::vector<storedReport> sent(8);
    for (std::size_t i = 0; i < sent.size(); ++i)
        senders.emplace_back([&, i] {
            sent[i] = reportFor("444444", 10);
            std::string e;
            EXPECT_TRUE(store->add(sent[i], e)) << e;
        });
    for (auto& t : senders) t.join();
    int answers = 0;
    for (const storedReport& r : sent) {
        if (r.mark.empty()) {
            ++answers;
            EXPECT_EQ(store->findCode(c.id)->report, r.id);
        } else {
            EXPECT_EQ(r.mark, markRepeat);
        }
    }
    EXPECT_EQ(answers, 1);
}

TEST_P(Codes, RetentionTakesExpiredCodesWithTheReports) {
    const issuedCode old = issue("555555", 0);
    add("555555", 10);
    const issuedCode recent = issue("666666", 100 * minute);
    EXPECT_EQ(store->deleteReceivedBefore(90 * minute), 1);
    EXPECT_FALSE(store->findCode(old.id));
    EXPECT_TRUE(store->findCode(recent.id));
}

INSTANTIATE_TEST_SUITE_P(Stores, Codes, ::testing::Values(storeKind::sqlite, storeKind::postgres),
                         [](const auto& info) { return storeKindName(info.param); });

// An HTTP panel with a clock of the test's own and a staff member logged in.
class CodeRoutes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initCrypto()); }
    std::atomic<std::int64_t> now{1'700'000'000'000};
    std::atomic<std::int64_t> wallStep{0};  // how far the wall clock stands from now (stepped by hand)
    runningPanel panel{[this] { return now.load() + wallStep.load(); }, {}, {}, [this] { return now.load(); }};
    std::string cookie;

    void SetUp() override {
        panel.ctx->draw = drawing({"012345", "012345", "987654"});
        std::string error;
        ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error)) << error;
        const clientAnswer a = call(panel.port(), {"POST", "/staff/login",
                                                   R"({"name":"ayse","password":"parola-1234"})"});
        ASSERT_EQ(a.status, 200u) << a.body;
        cookie = cookieOf(a);
    }
    clientAnswer staff(const std::string& method, const std::string& target, const std::string& body = "") {
        return call(panel.port(), {method, target, body, cookie});
    }
    json issue(const std::string& body = "") {
        const clientAnswer a = staff("POST", "/staff/codes", body);
        EXPECT_EQ(a.status, 200u) << a.body;
        return json::parse(a.body, nullptr, false);
    }
    // Gives ayse the password hash and logs her in anew: the session's cookie, empty on failure.
    std::string freshSession(const std::string& hash) {
        std::string error;
        EXPECT_TRUE(panel.store->setStaff("ayse", hash, error)) << error;
        const clientAnswer a =
            call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
        EXPECT_EQ(a.status, 200u) << a.body;
        return cookieOf(a);
    }
    void report(const std::string& code, const std::string& name = "Oyuncu_1") {
        reportFields f;
        f.code = code;
        f.name = name;
        const clientAnswer a = call(panel.port(), {"POST", "/api/tarsk", reportBody(f)});
        ASSERT_EQ(a.status, 200u) << a.body;
    }
};

// Reads server-sent events from a raw connection: each data line as JSON, comments skipped.
class eventReader {
public:
    eventReader(std::uint16_t port, const std::string& target, const std::string& cookie) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A guard against a hanging test only; every expectation is met well before it.
        timeval guard{20, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
        const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\n\r\n";
        ::send(fd_, req.data(), req.size(), MSG_NOSIGNAL);
    }
    ~eventReader() { ::close(fd_); }

    std::string head() {
        while (buffer_.find("\r\n\r\n") == std::string::npos)
            if (!fill()) return {};
        const std::size_t end = buffer_.find("\r\n\r\n");
        std::string h = buffer_.substr(0, end);
        buffer_.erase(0, end + 4);
        return h;
    }
    // The next event's data; empty once the stream has ended.
    std::string next() {
        for (;;) {
            const std::size_t end = buffer_.find("\n\n");
            if (end == std::string::npos) {
                if (!fill()) return {};
                continue;
            }
            const std::string event = buffer_.substr(0, end);
            buffer_.erase(0, end + 2);
            const std::size_t data = event.find("data: ");
            if (data != std::string::npos) return event.substr(data + 6);
        }
    }
    // Reads n events and tells whether all of them were comments.
    bool commentsOnly(int n) {
        for (int i = 0; i < n; ++i) {
            std::size_t end;
            while ((end = buffer_.find("\n\n")) == std::string::npos)
                if (!fill()) return false;
            const bool comment = buffer_.front() == ':';
            buffer_.erase(0, end + 2);
            if (!comment) return false;
        }
        return true;
    }

    // Whether the connection closes (not merely goes quiet until the guard) with nothing but
    // comments before it.
    bool closes() {
        for (;;) {
            std::size_t end;
            while ((end = buffer_.find("\n\n")) == std::string::npos)
                if (!fill()) return closed_ && buffer_.empty();
            if (buffer_.front() != ':') return false;
            buffer_.erase(0, end + 2);
        }
    }

    // Whether the connection closes before more than n further comments come (an event, or more
    // comments, mean the stream went on).
    bool endsWithin(int n) {
        for (int seen = 0; seen <= n; ++seen) {
            std::size_t end;
            while ((end = buffer_.find("\n\n")) == std::string::npos)
                if (!fill()) return closed_ && buffer_.empty();
            const bool comment = buffer_.front() == ':';
            buffer_.erase(0, end + 2);
            if (!comment) return false;
        }
        return false;
    }

private:
    bool fill() {
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n == 0) closed_ = true;
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

TEST_F(CodeRoutes, IssuingNeedsASessionAndTheSameOrigin) {
    EXPECT_EQ(call(panel.port(), {"POST", "/staff/codes"}).status, 401u);
    EXPECT_EQ(call(panel.port(), {"GET", "/staff/codes/1"}).status, 401u);
    EXPECT_EQ(call(panel.port(), {"GET", "/staff/codes/1/events"}).status, 401u);
    EXPECT_EQ(call(panel.port(), {"POST", "/staff/codes", "", cookie, "https://evil.example"}).status, 403u);
    EXPECT_EQ(staff("GET", "/staff/codes").status, 405u);
    for (const char* body : {R"({"player":"x\u0001y"})", R"({"player":5})", "{",
                             R"({"player":"01234567890123456789012345678901234567890123456789012345678901234"})"})
        EXPECT_EQ(staff("POST", "/staff/codes", body).status, 400u) << body;
}

TEST_F(CodeRoutes, IssuedCodeIsShownWaitingThenWithItsReport) {
    const json first = issue(R"({"player":"  Mehmet_K "})");
    EXPECT_EQ(first["code"], "012345");
    EXPECT_EQ(first["player"], "Mehmet_K");
    EXPECT_EQ(first["staff"], "ayse");
    EXPECT_EQ(first["state"], "waiting");
    EXPECT_EQ(first["expires"].get<std::int64_t>() - first["issued"].get<std::int64_t>(), 30 * minute);
    EXPECT_TRUE(first["report"].is_null());
    const json second = issue();  // the drawn 012345 is in use: the next draw is taken
    EXPECT_EQ(second["code"], "987654");
    EXPECT_EQ(second["player"], "");

    const std::string target = "/staff/codes/" + std::to_string(first["id"].get<std::int64_t>());
    report("012345", "Mehmet_K");
    report("012345", "Mehmet_K");
    report("999999");
    const json answered = json::parse(staff("GET", target).body);
    EXPECT_EQ(answered["state"], "reported");
    EXPECT_EQ(answered["report"]["name"], "Mehmet_K");
    EXPECT_EQ(answered["report"]["mark"], "");
    EXPECT_EQ(answered["report"]["issuer"], "ayse");

    // The list shows who issued each code and the marks of the others.
    const json rows = json::parse(staff("GET", "/staff/reports").body);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["mark"], "unissued");
    EXPECT_EQ(rows[0]["issuer"], "");
    EXPECT_EQ(rows[1]["mark"], "repeat");
    EXPECT_EQ(rows[1]["issuer"], "ayse");
    EXPECT_EQ(rows[2]["mark"], "");
    const json detail = json::parse(staff("GET", "/staff/reports/" + std::to_string(rows[1]["id"].get<int>())).body);
    EXPECT_EQ(detail["mark"], "repeat");

    now += 30 * minute;
    EXPECT_EQ(json::parse(staff("GET", target).body)["state"], "reported");  // an answered code stays so
    const std::string other = "/staff/codes/" + std::to_string(second["id"].get<std::int64_t>());
    EXPECT_EQ(json::parse(staff("GET", other).body)["state"], "expired");
    for (const char* bad : {"/staff/codes/999", "/staff/codes/x", "/staff/codes/", "/staff/codes/999/events"})
        EXPECT_EQ(staff("GET", bad).status, 404u) << bad;
}

// A code's lifetime runs on the monotonic clock: the wall clock stepping past its end or back before
// its issue changes neither its state nor its stream, and its end comes when the monotonic clock's
// time is up, wherever the wall clock stands.
TEST_F(CodeRoutes, TheMonotonicClockAloneEndsACode) {
    panel.ctx->heartbeat = std::chrono::milliseconds(5);
    const json c = issue();
    const std::string target = "/staff/codes/" + std::to_string(c["id"].get<std::int64_t>());
    wallStep = 2 * 60 * minute;
    EXPECT_EQ(json::parse(staff("GET", target).body)["state"], "waiting");
    eventReader events(panel.port(), target + "/events", cookie);
    events.head();
    EXPECT_EQ(json::parse(events.next())["state"], "waiting");
    EXPECT_TRUE(events.commentsOnly(3));
    wallStep = -2 * 60 * minute;
    EXPECT_TRUE(events.commentsOnly(3));
    now += 30 * minute - 1;
    EXPECT_EQ(json::parse(staff("GET", target).body)["state"], "waiting");
    now += 1;
    EXPECT_EQ(json::parse(staff("GET", target).body)["state"], "expired");
    EXPECT_EQ(json::parse(events.next())["state"], "expired");
    EXPECT_EQ(events.next(), "");
}

// A stream's subscription is woken by what concerns it only: a report of its own code, the end of
// its own session, a recheck of every session, the panel stopping. (A wait of no time answers what
// has happened since the last one.)
TEST(StreamHub, WakesOnlyTheStreamsThatAReportOrASessionConcerns) {
    using wake = streamHub::wake;
    streamHub hub;
    streamHub::subscription first(hub, 1, "s1"), second(hub, 1, "s2"), other(hub, 2, "s1");
    EXPECT_EQ(hub.openStreams(), 3u);
    const std::chrono::milliseconds now(0);
    hub.reportStored(1);
    EXPECT_EQ(first.wait(now), wake::report);
    EXPECT_EQ(second.wait(now), wake::report);
    EXPECT_EQ(other.wait(now), wake::timeout);
    EXPECT_EQ(first.wait(now), wake::timeout);  // once per report
    hub.reportStored(3);
    for (streamHub::subscription* s : {&first, &second, &other}) EXPECT_EQ(s->wait(now), wake::timeout);
    hub.sessionEnded("s2");
    EXPECT_EQ(second.wait(now), wake::session);
    EXPECT_EQ(first.wait(now), wake::timeout);
    EXPECT_EQ(other.wait(now), wake::timeout);
    hub.recheckSessions();
    for (streamHub::subscription* s : {&first, &second, &other}) EXPECT_EQ(s->wait(now), wake::session);
    {
        streamHub::subscription gone(hub, 2, "s3");
        EXPECT_EQ(hub.openStreams(), 4u);
    }
    EXPECT_EQ(hub.openStreams(), 3u);
    hub.reportStored(2);  // the ended subscription is no longer woken
    EXPECT_EQ(other.wait(now), wake::report);
    hub.close();
    for (streamHub::subscription* s : {&first, &second, &other}) EXPECT_EQ(s->wait(now), wake::closed);
}

TEST_F(CodeRoutes, LifetimeComesFromTheConfiguration) {
    panel.config.codeLifetimeMinutes = 5;
    const json c = issue();
    EXPECT_EQ(c["expires"].get<std::int64_t>() - c["issued"].get<std::int64_t>(), 5 * minute);
}

TEST_F(CodeRoutes, StreamSendsEachReportTheMomentItIsStored) {
    panel.ctx->heartbeat = std::chrono::milliseconds(5);
    const json c = issue();
    eventReader events(panel.port(), "/staff/codes/" + std::to_string(c["id"].get<std::int64_t>()) + "/events", cookie);
    const std::string head = events.head();
    EXPECT_EQ(head.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(head.find("Content-Type: text/event-stream"), std::string::npos) << head;
    EXPECT_EQ(json::parse(events.next())["state"], "waiting");

    report("999999");  // another code's report changes nothing for this code
    report("012345");
    const json answered = json::parse(events.next());
    EXPECT_EQ(answered["state"], "reported");
    EXPECT_EQ(answered["report"]["code"], "012345");
    ASSERT_EQ(answered["reports"].size(), 1u);
    // The stream goes on while the code is in use: a second report shows beside the first.
    report("012345", "Sahte_Oyuncu");
    const json twice = json::parse(events.next());
    ASSERT_EQ(twice["reports"].size(), 2u);
    EXPECT_EQ(twice["reports"][0]["name"], "Oyuncu_1");
    EXPECT_EQ(twice["reports"][1]["name"], "Sahte_Oyuncu");
    EXPECT_EQ(twice["reports"][1]["codeReports"], 2);
    now += 30 * minute;
    EXPECT_EQ(events.next(), "");  // and ends with its lifetime
}

TEST_F(CodeRoutes, StreamEndsWhenTheCodeExpiresAndKeepsAQuietConnectionAlive) {
    panel.ctx->heartbeat = std::chrono::milliseconds(5);
    const json c = issue();
    eventReader events(panel.port(), "/staff/codes/" + std::to_string(c["id"].get<std::int64_t>()) + "/events", cookie);
    events.head();
    EXPECT_EQ(json::parse(events.next())["state"], "waiting");
    EXPECT_TRUE(events.commentsOnly(3));  // while nothing happens, comments keep the stream alive
    now += 30 * minute;
    EXPECT_EQ(json::parse(events.next())["state"], "expired");
    EXPECT_EQ(events.next(), "");
}

// An open stream is no request of its own: once its session no longer holds, the next heartbeat
// ends it, whatever ended the session.
TEST_F(CodeRoutes, StreamEndsWithItsSession) {
    panel.ctx->heartbeat = std::chrono::milliseconds(5);
    const std::string target = "/staff/codes/" + std::to_string(issue()["id"].get<std::int64_t>()) + "/events";
    const std::string oldHash = *hashPassword("parola-1234");
    const std::string newHash = *hashPassword("parola-yeni-1");
    const struct {
        const char* what;
        std::function<void(const std::string& cookie)> end;
    } cases[] = {
        {"account removed",
         [&](const std::string&) {
             std::string error;
             ASSERT_TRUE(panel.store->removeStaff("ayse", error)) << error;
         }},
        {"password changed",
         [&](const std::string&) {
             std::string error;
             ASSERT_TRUE(panel.store->setStaff("ayse", newHash, error)) << error;
         }},
        {"logged out",
         [&](const std::string& session) {
             EXPECT_EQ(call(panel.port(), {"POST", "/staff/logout", "", session}).status, 200u);
         }},
    };
    for (const auto& c : cases) {
        const std::string session = freshSession(oldHash);
        ASSERT_FALSE(session.empty()) << c.what;
        eventReader events(panel.port(), target, session);
        events.head();
        EXPECT_EQ(json::parse(events.next())["state"], "waiting") << c.what;
        EXPECT_TRUE(events.commentsOnly(2)) << c.what;  // alive while the session holds
        c.end(session);
        // Heartbeats sent before the change may still be on their way; a stream that went on would
        // send these many in about a second.
        EXPECT_TRUE(events.endsWithin(200)) << c.what;
    }
}

// Whoever takes the token out of the program can post a "clean" report for an issued code before
// the program does: both are kept and shown side by side, with their senders and times, and
// neither is taken for the answer alone.
TEST_F(CodeRoutes, AForgedFirstReportIsShownBesideTheRealOne) {
    const json c = issue(R"({"player":"Mehmet_K"})");
    const std::int64_t first = now;
    reportFields forged;
    forged.code = "012345";
    forged.name = "Mehmet_K";
    forged.verdict = "clean";
    ASSERT_EQ(callFrom("127.0.0.7", panel.port(), {"POST", "/api/tarsk", reportBody(forged)}).status, 200u);
    now += 40'000;
    reportFields real = forged;
    real.verdict = "cheat";
    real.findings = {"vape"};
    ASSERT_EQ(callFrom("127.0.0.8", panel.port(), {"POST", "/api/tarsk", reportBody(real)}).status, 200u);

    const json state = json::parse(staff("GET", "/staff/codes/" + std::to_string(c["id"].get<std::int64_t>())).body);
    EXPECT_EQ(state["state"], "reported");
    ASSERT_EQ(state["reports"].size(), 2u);
    const std::vector<std::tuple<std::string, std::string, std::int64_t>> seen = {
        {state["reports"][0]["verdict"], state["reports"][0]["remote"], state["reports"][0]["received"]},
        {state["reports"][1]["verdict"], state["reports"][1]["remote"], state["reports"][1]["received"]},
    };
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, std::string, std::int64_t>>{
                        {"clean", "127.0.0.7", first}, {"cheat", "127.0.0.8", first + 40'000}}));
    for (const json& r : state["reports"]) EXPECT_EQ(r["codeReports"], 2);

    // The list and each detail say so too, and each detail has the other beside it.
    const json rows = json::parse(staff("GET", "/staff/reports?q=012345").body);
    ASSERT_EQ(rows.size(), 2u);
    for (const json& r : rows) {
        EXPECT_EQ(r["codeReports"], 2);
        const json detail = json::parse(staff("GET", "/staff/reports/" + std::to_string(r["id"].get<std::int64_t>())).body);
        ASSERT_EQ(detail["sameCode"].size(), 2u);
        EXPECT_EQ(detail["sameCode"][0]["remote"], "127.0.0.7");
        EXPECT_EQ(detail["sameCode"][1]["remote"], "127.0.0.8");
    }
    // A report of a code with one report has none beside it.
    report("987654");
    const json lone = json::parse(staff("GET", "/staff/reports?q=987654").body);
    EXPECT_EQ(lone.at(0)["codeReports"], 0);  // not issued
}

// A session's end ends its stream at once, even while reports of other codes keep arriving (they
// no longer wake it) and with no heartbeat due.
TEST_F(CodeRoutes, ARevokedStreamEndsAtOnceUnderTraffic) {
    panel.ctx->heartbeat = std::chrono::minutes(10);
    const std::string target = "/staff/codes/" + std::to_string(issue()["id"].get<std::int64_t>()) + "/events";
    const std::string hash = *hashPassword("parola-1234");
    const struct {
        const char* what;
        std::function<void(const std::string& session)> end;
    } cases[] = {
        {"logged out",
         [&](const std::string& session) {
             EXPECT_EQ(call(panel.port(), {"POST", "/staff/logout", "", session}).status, 200u);
         }},
        {"account removed",
         [&](const std::string&) {
             std::string error;
             ASSERT_TRUE(panel.store->removeStaff("ayse", error)) << error;
         }},
        {"password changed",
         [&](const std::string&) {
             std::string error;
             ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-yeni-1"), error)) << error;
         }},
    };
    int round = 0;
    for (const auto& c : cases) {
        ++round;
        const std::string session = freshSession(hash);
        ASSERT_FALSE(session.empty()) << c.what;
        eventReader events(panel.port(), target, session);
        events.head();
        EXPECT_EQ(json::parse(events.next())["state"], "waiting") << c.what;
        std::atomic<bool> traffic{true};
        // Stored reports of other codes, from addresses of their own (each under its rate).
        std::thread sender([&] {
            for (int i = 0; traffic && i < 150; ++i) {
                reportFields f;
                f.code = std::to_string(200000 + 1000 * round + i);
                const std::string from = "127.0." + std::to_string(round) + "." + std::to_string(i / 5 + 1);
                const clientAnswer stored = callFrom(from, panel.port(), {"POST", "/api/tarsk", reportBody(f)});
                EXPECT_EQ(stored.status, 200u);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        c.end(session);
        EXPECT_TRUE(events.closes()) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.what;
        traffic = false;
        sender.join();
    }
}

// Reports of other codes no longer wake a stream, and its heartbeat keeps its own time: comments
// keep flowing while reports arrive.
TEST_F(CodeRoutes, HeartbeatsFlowWhileReportsArrive) {
    panel.ctx->heartbeat = std::chrono::milliseconds(50);
    const json c = issue();
    eventReader events(panel.port(), "/staff/codes/" + std::to_string(c["id"].get<std::int64_t>()) + "/events", cookie);
    events.head();
    EXPECT_EQ(json::parse(events.next())["state"], "waiting");
    std::atomic<bool> traffic{true};
    std::thread sender([&] {
        for (int i = 0; traffic && i < 300; ++i) {
            reportFields f;
            f.code = std::to_string(400000 + i);
            callFrom("127.0.3." + std::to_string(i / 5 + 1), panel.port(), {"POST", "/api/tarsk", reportBody(f)});
        }
    });
    EXPECT_TRUE(events.commentsOnly(4));  // four heartbeats while the reports go on
    traffic = false;
    sender.join();
}

TEST_F(CodeRoutes, StoppingThePanelEndsOpenStreams) {
    const json c = issue();
    auto events = std::make_unique<eventReader>(
        panel.port(), "/staff/codes/" + std::to_string(c["id"].get<std::int64_t>()) + "/events", cookie);
    events->head();
    EXPECT_EQ(json::parse(events->next())["state"], "waiting");
    panel.streams.close();
    EXPECT_EQ(events->next(), "");
}

// Two panels on one database act as one: a cookie from one works on the other, a report sent to
// one wakes the other's wait screen, and a logout on one ends the other's streams. Neither stream
// polls here (no fallback poll, no heartbeat within the test), so only the database's notices can
// wake them.
class TwoPanels : public ::testing::TestWithParam<storeKind> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(initCrypto()); }
    testDatabase db{GetParam()};
    std::atomic<std::int64_t> now{1'700'000'000'000};
    std::unique_ptr<runningPanel> a;
    std::unique_ptr<runningPanel> b;
    std::string cookie;

    std::unique_ptr<runningPanel> start() {
        return std::make_unique<runningPanel>([this] { return now.load(); }, listenSettings{}, [this](panelConfig& c) {
            c.database = db.database;
            c.databasePassword = db.password;
            c.databaseWaitSeconds = 2;
        });
    }
    void SetUp() override {
        ASSERT_TRUE(db.error.empty()) << db.error;
        a = start();
        b = start();
        for (runningPanel* p : {a.get(), b.get()}) p->ctx->sharedPoll = std::chrono::milliseconds(0);
        a->ctx->draw = drawing({"012345"});
        std::string error;
        ASSERT_TRUE(a->store->setStaff("ayse", *hashPassword("parola-1234"), error)) << error;
        const clientAnswer login =
            call(a->port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
        ASSERT_EQ(login.status, 200u) << login.body;
        cookie = cookieOf(login);
    }
};

TEST_P(TwoPanels, ActAsOne) {
    // The cookie from A on B.
    EXPECT_EQ(call(b->port(), {"GET", "/staff/reports", "", cookie}).status, 200u);
    const clientAnswer issued = call(a->port(), {"POST", "/staff/codes", "", cookie});
    ASSERT_EQ(issued.status, 200u) << issued.body;
    const std::string target =
        "/staff/codes/" + std::to_string(json::parse(issued.body)["id"].get<std::int64_t>()) + "/events";
    eventReader onA(a->port(), target, cookie);
    onA.head();
    EXPECT_EQ(json::parse(onA.next())["state"], "waiting");
    eventReader onB(b->port(), target, cookie);
    onB.head();
    EXPECT_EQ(json::parse(onB.next())["state"], "waiting");

    // The report goes to B; A's wait screen shows it.
    reportFields f;
    f.code = "012345";
    const clientAnswer sent = call(b->port(), {"POST", "/api/tarsk", reportBody(f)});
    ASSERT_EQ(sent.status, 200u) << sent.body;
    const json answered = json::parse(onA.next());
    EXPECT_EQ(answered["state"], "reported");
    EXPECT_EQ(answered["report"]["code"], "012345");
    EXPECT_EQ(json::parse(onB.next())["state"], "reported");

    // Logged out on A: B's stream ends and B refuses the cookie.
    EXPECT_EQ(call(a->port(), {"POST", "/staff/logout", "", cookie}).status, 200u);
    EXPECT_TRUE(onB.closes());
    EXPECT_EQ(call(b->port(), {"GET", "/staff/reports", "", cookie}).status, 401u);
}

// Guesses of a password count on every panel: the failures of a name and address on one panel lock
// that pair out on the other, and a success on one clears them for both.
TEST_P(TwoPanels, FailedLoginsCountAcrossPanels) {
    const std::string wrong = R"({"name":"mehmet","password":"yanlis-parola"})";
    std::string error;
    ASSERT_TRUE(a->store->setStaff("mehmet", *hashPassword("dogru-parola-1"), error)) << error;
    for (int i = 0; i < 5; ++i) {
        runningPanel& panel = i % 2 ? *b : *a;
        EXPECT_EQ(call(panel.port(), {"POST", "/staff/login", wrong}).status, 401u) << i;
    }
    for (runningPanel* panel : {a.get(), b.get()}) {
        EXPECT_EQ(call(panel->port(), {"POST", "/staff/login", wrong}).status, 429u);
        EXPECT_EQ(call(panel->port(), {"POST", "/staff/login", R"({"name":"mehmet","password":"dogru-parola-1"})"}).status,
                  429u);
    }
    // Another name from the same address is not held by them.
    EXPECT_EQ(call(b->port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"}).status, 200u);
}

// A code's allowance counts the reports for it on every panel: the sixth within the minute is
// refused wherever it goes, while another code still has its own.
TEST_P(TwoPanels, ACodesAllowanceCountsOnEveryPanel) {
    ASSERT_EQ(a->config.reportsPerCodePerMinute, 5);
    const clientAnswer issued = call(a->port(), {"POST", "/staff/codes", "", cookie});
    ASSERT_EQ(issued.status, 200u) << issued.body;
    reportFields f;
    f.code = "012345";
    for (int i = 0; i < 5; ++i) {
        f.name = "Oyuncu_" + std::to_string(i);
        EXPECT_EQ(call((i % 2 ? *b : *a).port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u) << i;
    }
    for (runningPanel* panel : {a.get(), b.get()}) EXPECT_EQ(call(panel->port(), {"POST", "/api/tarsk", reportBody(f)}).status, 429u);
    // A minute on, the allowance has come back.
    now += 60 * 1000;
    EXPECT_EQ(call(b->port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u);
}

// The database restarting, or gone for a while: requests are answered 503 with the Turkish text
// while it is gone (none waits longer than the wait the panel is given), nothing acknowledged is
// lost, and the panel takes up its work again by itself, streams and sessions included.
TEST_P(TwoPanels, OutageAndRestartAreOutlived) {
    reportFields f;
    f.code = "012345";
    const clientAnswer issued = call(a->port(), {"POST", "/staff/codes", "", cookie});
    ASSERT_EQ(issued.status, 200u) << issued.body;
    const std::string target =
        "/staff/codes/" + std::to_string(json::parse(issued.body)["id"].get<std::int64_t>()) + "/events";
    f.name = "Ilk_Gelen";
    ASSERT_EQ(call(b->port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u);

    // A restart between two requests is not seen at all.
    ASSERT_TRUE(pauseCluster());
    ASSERT_TRUE(resumeCluster());
    EXPECT_EQ(call(a->port(), {"GET", "/staff/reports", "", cookie}).status, 200u);

    // While the server is gone: 503 with the text, for staff and for the program alike.
    ASSERT_TRUE(pauseCluster());
    for (const clientRequest& req : {clientRequest{"GET", "/staff/reports", "", cookie},
                                     clientRequest{"POST", "/api/tarsk", reportBody(f)}}) {
        const clientAnswer gone = call(a->port(), req);
        EXPECT_EQ(gone.status, 503u) << req.target;
        EXPECT_EQ(gone.body, storeUnavailable) << req.target;
    }
    ASSERT_TRUE(resumeCluster());

    // Back: the same session, the acknowledged report, and the stream that opens now is woken by
    // the next report through the other panel.
    const clientAnswer list = call(a->port(), {"GET", "/staff/reports", "", cookie});
    ASSERT_EQ(list.status, 200u) << list.body;
    EXPECT_NE(list.body.find("Ilk_Gelen"), std::string::npos);
    eventReader onA(a->port(), target, cookie);
    onA.head();
    EXPECT_EQ(json::parse(onA.next())["state"], "reported");
    f.name = "Sonra_Gelen";
    ASSERT_EQ(call(b->port(), {"POST", "/api/tarsk", reportBody(f)}).status, 200u);
    EXPECT_EQ(json::parse(onA.next())["reports"].size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Stores, TwoPanels, ::testing::Values(storeKind::postgres),
                         [](const auto& info) { return storeKindName(info.param); });

}  // namespace
