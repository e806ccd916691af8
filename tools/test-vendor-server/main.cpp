// test-vendor-server: the scriptable stand-in for the vendor's server, run as a program.
//   --port N            listen on 127.0.0.1:N (default: a port the system chooses)
//   --port-file PATH    write the port there once listening
//   --tls               HTTPS with a fresh self-signed certificate (or --cert FILE --key FILE)
//   --version-body TEXT answer to GET /api/tarsk (status 200)
//   --report-status N   status of the answer to POST /api/tarsk (default 200)
//   --report-body TEXT  body of that answer
//   --silent            accept every request and never answer
// Prints one JSON line per request read (method, path, query, body) and runs until SIGINT/SIGTERM.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "support/vendor_server.h"
#include "web/json_write.h"

namespace {

int usage(const std::string& problem) {
    std::cerr << "test-vendor-server: " << problem << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint16_t port = 0;
    std::string portFile, certFile, keyFile, versionBody;
    std::string reportBody;
    unsigned reportStatus = 200;
    bool tls = false, silent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (arg == "--tls") tls = true;
        else if (arg == "--silent") silent = true;
        else if ((arg == "--port" || arg == "--port-file" || arg == "--cert" || arg == "--key" || arg == "--version-body" ||
                  arg == "--report-status" || arg == "--report-body") && (v = value())) {
            if (arg == "--port") port = static_cast<std::uint16_t>(std::strtoul(v->c_str(), nullptr, 10));
            else if (arg == "--port-file") portFile = *v;
            else if (arg == "--cert") certFile = *v, tls = true;
            else if (arg == "--key") keyFile = *v, tls = true;
            else if (arg == "--version-body") versionBody = *v;
            else if (arg == "--report-status") reportStatus = static_cast<unsigned>(std::strtoul(v->c_str(), nullptr, 10));
            else reportBody = *v;
        } else {
            return usage("unknown or incomplete argument " + arg);
        }
    }

    // Block the ending signals before any thread starts, then wait for one of them below.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    std::optional<testCertificate> made;
    if (tls && certFile.empty()) {
        made.emplace();
        if (!made->ok()) return usage(made->error());
        certFile = made->certFile();
        keyFile = made->keyFile();
    }
    std::optional<vendorServer> server;
    if (tls)
        server.emplace(vendorServer::tlsFiles{certFile, keyFile}, port);
    else
        server.emplace(port);
    if (!server->listening()) return usage("cannot listen: " + server->error());

    if (silent) server->setReply({.mode = vendorReply::how::silent});
    else server->setReply({.status = 404, .body = "not found"});
    if (!silent) {
        server->setReplyFor("GET", "/api/tarsk", {.status = 200, .body = versionBody});
        server->setReplyFor("POST", "/api/tarsk", {.status = reportStatus, .body = reportBody});
    }

    if (!portFile.empty()) {
        const std::string temp = portFile + ".tmp";
        std::ofstream(temp) << server->port() << "\n";
        std::rename(temp.c_str(), portFile.c_str());  // appears whole
    }
    std::cout << "listening on " << server->origin() << std::endl;

    // Prints the requests as they come, until an ending signal arrives.
    std::atomic<bool> stop{false};
    std::thread printer([&server, &stop] {
        for (std::size_t shown = 0; !stop;) {
            if (!server->waitForRequests(shown + 1, std::chrono::milliseconds(100))) continue;
            const recordedRequest r = server->requests()[shown++];
            std::cout << jsonObject().add("body", r.body).add("method", r.method).add("path", r.path).add("query", r.query).text()
                      << std::endl;
        }
    });
    int signal = 0;
    sigwait(&ending, &signal);
    stop = true;
    printer.join();
    return 0;
}
