#include "flood.h"

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using steadyClock = std::chrono::steady_clock;

constexpr int floodAddresses = 64;

std::string floodAddress(int i) { return "127.0.0." + std::to_string(2 + i % floodAddresses); }

double millisSince(steadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(steadyClock::now() - start).count();
}

// A connection that sends the start of a request's headers and then nothing.
int openSlowConnection(std::uint16_t port, const std::string& from) {
    const int fd = openIdleConnection(port, from);
    if (fd < 0) return fd;
    static constexpr char start[] = "POST /api/tarsk HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: appl";
    [[maybe_unused]] const ssize_t sent = ::send(fd, start, sizeof start - 1, MSG_NOSIGNAL);
    return fd;
}

servedDuring serve(floodPanel& p, int i) {
    servedDuring s;
    auto start = steadyClock::now();
    s.staffStatus = call(p.panel->port(), {"GET", "/staff/reports", "", p.cookie}).status;
    s.staffMs = millisSince(start);
    reportFields r;
    r.code = std::to_string(300000 + i);
    start = steadyClock::now();
    const clientAnswer stored = callFrom("127.0.0.1", p.panel->port(), {"POST", "/api/tarsk", reportBody(r)});
    s.reportMs = millisSince(start);
    s.reportStatus = stored.status;
    s.reportBody = stored.body;
    return s;
}

}  // namespace

void allowManyFiles() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

floodPanel startFloodPanel(const listenSettings& listen) {
    floodPanel p;
    p.panel = std::make_unique<runningPanel>(unixMillis, listen, [](panelConfig& c) {
        c.reportsPerAddressPerMinute = 0;
        c.reportsPerTokenPerMinute = 0;
    });
    std::string error;
    const std::optional<std::string> hash = hashPassword("parola-1234");
    if (!hash || !p.panel->store->setStaff("ayse", *hash, error)) throw std::runtime_error("no staff account: " + error);
    const clientAnswer a = call(p.panel->port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    if (a.status != 200 || a.setCookies.empty()) throw std::runtime_error("the staff login failed: " + a.body);
    p.cookie = cookieOf(a);
    return p;
}

floodRun slowConnectionFlood(floodPanel& p, int requests) {
    runningPanel& panel = *p.panel;
    floodRun run;
    std::vector<int> slow;
    for (int i = 0; i < 512; ++i) slow.push_back(openSlowConnection(panel.port(), floodAddress(i)));
    // All of them taken in by the panel before the requests are made.
    const auto deadline = steadyClock::now() + std::chrono::seconds(20);
    while (panel.server->openConnections() < slow.size() && steadyClock::now() < deadline) std::this_thread::yield();
    run.floodInPlace = std::none_of(slow.begin(), slow.end(), [](int fd) { return fd < 0; }) &&
                       panel.server->openConnections() == slow.size();
    std::atomic<bool> flooding{true};
    std::thread attacker([&] {
        // Reopens every connection the panel closed, at most 20,000 times or for 20 s.
        const auto end = steadyClock::now() + std::chrono::seconds(20);
        for (int round = 0; flooding && round < 20000 && steadyClock::now() < end; ++round) {
            const std::size_t k = static_cast<std::size_t>(round) % slow.size();
            char byte = 0;
            if (slow[k] >= 0 && ::recv(slow[k], &byte, 1, MSG_DONTWAIT) == 0) {
                ::close(slow[k]);
                slow[k] = openSlowConnection(panel.port(), floodAddress(static_cast<int>(k)));
            }
            if (k == 0) std::this_thread::yield();
        }
    });
    for (int i = 0; i < requests; ++i) run.served.push_back(serve(p, i));
    flooding = false;
    attacker.join();
    for (int fd : slow)
        if (fd >= 0) ::close(fd);
    return run;
}

floodRun loginFlood(floodPanel& p, int logins, int requests) {
    runningPanel& panel = *p.panel;
    floodRun run;
    std::atomic<int> answered{0};
    std::atomic<int> sent{0};
    std::vector<std::thread> attackers;
    for (int i = 0; i < logins; ++i) {
        attackers.emplace_back([&, i] {
            const std::string body =
                nlohmann::json{{"name", "yok_" + std::to_string(i)}, {"password", "tahmin-1234"}}.dump();
            panelClient guesser(panel.port(), floodAddress(i));
            ++sent;
            if (guesser.send({"POST", "/staff/login", body}).status != 0) ++answered;
        });
    }
    // Once every one of them is sent and the first are answered: the hashing slots are taken and the
    // waiting list is full (those beyond it were refused at once).
    while (sent.load() < logins || answered.load() < std::min(100, logins)) std::this_thread::yield();
    run.openConnections = panel.server->openConnections();
    const auto start = steadyClock::now();
    const clientAnswer login = call(panel.port(), {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    run.loginMs = millisSince(start);
    run.loginStatus = login.status;
    run.loginBody = login.body;
    for (int i = 0; i < requests; ++i) run.served.push_back(serve(p, i));
    for (std::thread& t : attackers) t.join();
    run.floodAnswers = answered.load();
    return run;
}

double worstOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<double> staffTimes(const floodRun& r) {
    std::vector<double> v;
    for (const servedDuring& s : r.served) v.push_back(s.staffMs);
    return v;
}

std::vector<double> reportTimes(const floodRun& r) {
    std::vector<double> v;
    for (const servedDuring& s : r.served) v.push_back(s.reportMs);
    return v;
}
