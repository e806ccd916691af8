// The loopback HTTP server: a listener on 127.0.0.1 with a port the system chooses, one thread per
// connection, keep-alive honoured. The only translation unit that includes the HTTP library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "web/http_types.h"

class loopbackServer {
public:
    // Opens the listener on 127.0.0.1:0. Null on failure, with the system's error text in error.
    static std::unique_ptr<loopbackServer> listen(std::string& error);
    ~loopbackServer();

    std::uint16_t port() const;
    // Accepts connections until stop(); every request goes to handler.
    void serve(httpHandler handler);
    void stop();

private:
    struct impl;
    explicit loopbackServer(std::shared_ptr<impl> state);
    // Shared with the connection threads, whose sockets belong to its I/O context: they may outlive
    // the server object.
    std::shared_ptr<impl> impl_;
};
