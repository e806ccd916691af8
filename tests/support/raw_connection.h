// A raw TCP client for abuse tests of the loopback server: sends arbitrary bytes, reads with a
// deadline, and can shrink its receive buffer to act as a slow reader. Works on both builds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class rawConnection {
public:
    rawConnection();
    ~rawConnection();
    rawConnection(const rawConnection&) = delete;
    rawConnection& operator=(const rawConnection&) = delete;

    // Connects to 127.0.0.1:port; false on failure.
    bool connect(std::uint16_t port);
    // Asks the system for a receive buffer of about this many bytes (before connect works best).
    void setReceiveBuffer(int bytes);
    // Sends everything or gives up at the deadline; false if the connection failed or timed out.
    bool send(const std::string& bytes, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Reads what arrives until max bytes, the peer's close, or the deadline.
    std::string read(std::size_t max, std::chrono::milliseconds limit);
    // Reads until the peer closes the connection (true) or the deadline passes (false).
    bool readToClose(std::string& out, std::chrono::milliseconds limit);
    // Whether the peer has closed (or reset) the connection.
    bool closedByPeer() const { return closed_; }
    void close();

private:
    struct impl;
    std::unique_ptr<impl> impl_;
    bool closed_ = false;
};

// The status code of the first HTTP answer in the bytes, 0 if they do not start with one.
unsigned httpStatusOf(const std::string& answer);
// The body of a single complete HTTP answer with Content-Length (empty if there is none).
std::string httpBodyOf(const std::string& answer);
