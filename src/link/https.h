// The HTTPS client of the server link: one request with a limit on the whole exchange and the
// platform's default certificate checks (libcurl with the system CA store, WinHTTP with Windows').
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct httpsRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Connecting, sending and receiving the answer with its body, all together.
    std::chrono::milliseconds limit{8000};
    // How many bytes of the answer's body are kept; reading stops there.
    std::size_t bodyCap = 4096;
    // A CA certificate file trusted in addition to the system store (tests on Linux only; the
    // program never sets it, and the Windows client ignores it).
    std::string extraCaFile;
    // Called on the calling thread once the final answer's status line and headers are in, before
    // its body is read.
    std::function<void()> onHeaders;
};

struct httpsResponse {
    // False when no answer arrived (connection, certificate, time limit, any transport failure).
    // Once an answer's headers are in, it counts as answered even if reading its body fails or the
    // limit runs out meanwhile: the body then holds what was read so far.
    bool answered = false;
    int status = 0;
    std::string body;   // at most bodyCap bytes
    std::string error;  // the client's description of the failure when not answered
};

httpsResponse sendHttps(const httpsRequest& request);

// The user agent both clients send.
inline constexpr const char* linkUserAgent = "Velmora-Tarsk/2.1";
