#include "support/raw_connection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct rawConnection::impl {
    asio::io_context io;
    tcp::socket socket{io};
};

rawConnection::rawConnection() : impl_(std::make_unique<impl>()) {}
rawConnection::~rawConnection() { close(); }

bool rawConnection::connect(std::uint16_t port) {
    boost::system::error_code ec;
    if (!impl_->socket.is_open()) impl_->socket.open(tcp::v4(), ec);
    impl_->socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), ec);
    return !ec;
}

void rawConnection::setReceiveBuffer(int bytes) {
    boost::system::error_code ec;
    if (!impl_->socket.is_open()) impl_->socket.open(tcp::v4(), ec);
    impl_->socket.set_option(asio::socket_base::receive_buffer_size(bytes), ec);
}

bool rawConnection::send(const std::string& bytes, std::chrono::milliseconds limit) {
    bool ok = false, done = false;
    asio::async_write(impl_->socket, asio::buffer(bytes), [&](boost::system::error_code ec, std::size_t) {
        ok = !ec;
        done = true;
    });
    impl_->io.restart();
    impl_->io.run_for(limit);
    if (!done) {
        impl_->socket.cancel();
        impl_->io.restart();
        impl_->io.run();
        return false;
    }
    return ok;
}

std::string rawConnection::read(std::size_t max, std::chrono::milliseconds limit) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buf[65536];
    while (out.size() < max && !closed_) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) break;
        bool done = false;
        impl_->socket.async_read_some(asio::buffer(buf, std::min(sizeof buf, max - out.size())),
                                      [&](boost::system::error_code ec, std::size_t n) {
                                          out.append(buf, n);
                                          if (ec) closed_ = true;
                                          done = true;
                                      });
        impl_->io.restart();
        impl_->io.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(left));
        if (!done) {
            impl_->socket.cancel();
            impl_->io.restart();
            impl_->io.run();  // the cancelled read completes here
            if (closed_) closed_ = false;  // cancelled, not closed by the peer
            break;
        }
    }
    return out;
}

bool rawConnection::readToClose(std::string& out, std::chrono::milliseconds limit) {
    out += read(static_cast<std::size_t>(-1) / 2, limit);
    return closed_;
}

void rawConnection::close() {
    boost::system::error_code ec;
    impl_->socket.close(ec);
}

unsigned httpStatusOf(const std::string& answer) {
    if (answer.size() < 12 || answer.compare(0, 5, "HTTP/") != 0) return 0;
    const std::size_t space = answer.find(' ');
    if (space == std::string::npos || space + 4 > answer.size()) return 0;
    unsigned code = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (answer[i] < '0' || answer[i] > '9') return 0;
        code = code * 10 + static_cast<unsigned>(answer[i] - '0');
    }
    return code;
}

std::string httpBodyOf(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos) return {};
    return answer.substr(end + 4);
}
