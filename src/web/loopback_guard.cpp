#include "web/loopback_guard.h"

#include <string>

httpHandler loopbackOnly(std::uint16_t port, httpHandler next) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    const std::string origin = "http://" + host;
    return [host, origin, next = std::move(next)](const httpRequest& request) {
        if (request.host != host || (request.origin && *request.origin != origin))
            return httpResponse{.status = 403, .contentType = "text/plain; charset=utf-8", .nosniff = true,
                                .body = "forbidden\n"};
        return next(request);
    };
}
