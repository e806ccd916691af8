// Test helpers: an HTTP client over one keep-alive connection to the panel, a temporary folder,
// and a running panel on a loopback port with its own database.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "routes.h"
#include "server.h"
#include "staff.h"
#include "store.h"

struct clientAnswer {
    unsigned status = 0;  // 0: the exchange failed
    std::string body;
    std::vector<std::string> setCookies;
    std::string contentType;
};

struct clientRequest {
    std::string method = "GET";
    std::string target = "/";
    std::string body;
    std::string cookie;
    std::string origin;
    std::string contentType;
    std::string host = "127.0.0.1";
    std::string forwardedFor;  // sent as X-Forwarded-For when not empty
};

class panelClient {
public:
    // Connects from the loopback address from (any of 127.0.0.0/8 on Linux).
    explicit panelClient(std::uint16_t port, const std::string& from = "127.0.0.1");
    ~panelClient();
    clientAnswer send(const clientRequest& req);

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

// A one-off request on a connection of its own.
clientAnswer call(std::uint16_t port, const clientRequest& req);
clientAnswer callFrom(const std::string& from, std::uint16_t port, const clientRequest& req);
// The session cookie a login answer set, as later requests send it ("name=value"); empty when it
// set none.
std::string cookieOf(const clientAnswer& login);
// A plain TCP connection from the address from that sends nothing; -1 when it cannot connect.
int openIdleConnection(std::uint16_t port, const std::string& from = "127.0.0.1");
// The same over TLS, trusting only the certificate in caFile and checking it names 127.0.0.1.
clientAnswer callTls(std::uint16_t port, const std::string& caFile, const clientRequest& req);

struct tempDir {
    std::filesystem::path path;
    tempDir();
    ~tempDir();
    tempDir(const tempDir&) = delete;
    tempDir& operator=(const tempDir&) = delete;
};

// A well-formed report body with the given fields; the rest take plain defaults.
struct reportFields {
    std::string token = "test-token-123";
    std::string name = "Oyuncu_1";
    std::string code = "123456";
    std::string verdict = "clean";
    std::string version = "2.1";
    std::vector<std::string> findings;
    std::optional<std::string> evidence;  // the evidence key's JSON text, when the report has one
    std::string mc = "Vanilla 1.20.1";
    std::string os = "windows";
    std::string extraFinding;  // appended to findings when not empty
};
std::string reportBody(const reportFields& f);
// Adds findings (runs of "a", none over the entry limit) until reportBody(f) is exactly bodyBytes.
void padTo(reportFields& f, std::size_t bodyBytes);

// The panel serving on 127.0.0.1 with a fresh database in a temporary folder.
struct runningPanel {
    tempDir dir;
    panelConfig config;
    std::unique_ptr<reportStore> store;
    sessionTable sessions;
    loginThrottle throttle;
    hashingSlots hashing;
    std::unique_ptr<intakeGuard> guard;
    std::vector<std::string> log;  // what the panel logged (written by its threads, read after the exchange)
    std::mutex logMu;
    streamHub streams;
    std::unique_ptr<accountWatch> accounts;
    std::unique_ptr<sharedState::listening> otherPanels;  // with a database that panels share
    std::unique_ptr<panelContext> ctx;
    std::unique_ptr<panelServer> server;
    std::thread thread;

    // now is the panel's clock, wall-clock and monotonic alike (tests move it on by hand), unless
    // mono gives the monotonic clock apart. adjust, when given, changes the test configuration
    // before the panel starts. Staff connections have their slots unless listen says otherwise.
    explicit runningPanel(msClock now = unixMillis, listenSettings listen = {},
                          const std::function<void(panelConfig&)>& adjust = {}, msClock mono = {});
    ~runningPanel();
    std::uint16_t port() const { return server->port(); }
};

// The panel program started on a configuration file, with the environment's additions; its first
// line says where it listens (port 0 when it does not).
struct panelProgram {
    pid_t pid = -1;
    std::uint16_t port = 0;
    std::string firstLine;
};
panelProgram startPanelProgram(const std::string& conf, const std::vector<std::pair<std::string, std::string>>& env = {});
