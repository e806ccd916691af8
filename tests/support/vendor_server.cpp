#include "support/vendor_server.h"

#include "core/unicode.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#ifndef _WIN32
#include <boost/asio/ssl.hpp>
#endif

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

bool hasNoBody(unsigned status) { return status < 200 || status == 204 || status == 304; }

std::string responseHead(const vendorReply& r) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " ";
    head += std::string(http::obsolete_reason(static_cast<http::status>(r.status)));
    head += "\r\n";
    if (!hasNoBody(r.status)) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

}  // namespace

std::string recordedRequest::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (equalIgnoringAsciiCase(n, name)) return v;
    return "";
}

bool recordedRequest::hasHeader(const std::string& name) const {
    for (const auto& h : headers)
        if (equalIgnoringAsciiCase(h.first, name)) return true;
    return false;
}

struct vendorServer::impl {
#ifndef _WIN32
    std::unique_ptr<asio::ssl::context> tls;  // outlives every stream made from it
#endif
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::string error;
    std::uint16_t port = 0;

    mutable std::mutex mu;
    mutable std::condition_variable changed;
    vendorReply reply;
    std::map<std::string, vendorReply> replyFor;  // by "METHOD PATH"
    std::vector<recordedRequest> requests;
    std::vector<std::function<void()>> held;  // resumptions of holdBody answers

    vendorReply record(const http::request<http::string_body>& req) {
        recordedRequest r;
        r.method = std::string(req.method_string());
        const std::string target(req.target());
        const std::size_t q = target.find('?');
        r.path = target.substr(0, q);
        if (q != std::string::npos) r.query = target.substr(q + 1);
        for (const auto& field : req) r.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        r.body = req.body();
        std::lock_guard lock(mu);
        const auto specific = replyFor.find(r.method + " " + r.path);
        requests.push_back(std::move(r));
        changed.notify_all();
        return specific != replyFor.end() ? specific->second : reply;
    }

    void accept();
    bool open(std::uint16_t wanted) {
        beast::error_code ec;
        const tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), wanted);
        acceptor.open(at.protocol(), ec);
        if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind(at, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
        port = acceptor.local_endpoint().port();
        accept();
        thread = std::thread([this] { io.run(); });
        return true;
    }
};

namespace {

// One connection: read one request, answer it as scripted, close.
template <class Stream>
class session : public std::enable_shared_from_this<session<Stream>> {
public:
    template <class... Args>
    session(vendorServer::impl& server, Args&&... args)
        : server_(server), stream_(std::forward<Args>(args)...), timer_(server.io) {}

    void start() {
#ifndef _WIN32
        if constexpr (!std::is_same_v<Stream, tcp::socket>) {
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (!ec) self->read();
                                    });
            return;
        }
#endif
        read();
    }

private:
    void read() {
        http::async_read(stream_, buffer_, request_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec) self->onRequest();
        });
    }

    void onRequest() {
        reply_ = server_.record(request_);
        if (reply_.delay.count() <= 0) return answer();
        timer_.expires_after(reply_.delay);
        timer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (!ec) self->answer();
        });
    }

    void answer() {
        auto self = this->shared_from_this();
        const std::string head = responseHead(reply_);
        const std::string body = hasNoBody(reply_.status) ? std::string() : reply_.body;
        const std::size_t cut = std::min(reply_.cutAt, body.size());
        switch (reply_.mode) {
        case vendorReply::how::whole:
            return send(head + body, [self] { self->close(); });
        case vendorReply::how::silent:
            timer_.expires_at(asio::steady_timer::time_point::max());
            timer_.async_wait([self](beast::error_code) {});  // keeps the connection open
            return;
        case vendorReply::how::closeMidBody:
            return send(head + body.substr(0, cut), [self] { self->close(); });
        case vendorReply::how::holdBody:
            return send(head + body.substr(0, cut), [self, rest = body.substr(cut)] {
                std::lock_guard lock(self->server_.mu);
                self->server_.held.push_back([self, rest] { self->send(rest, [self] { self->close(); }); });
                self->server_.changed.notify_all();
            });
        }
    }

    void send(std::string bytes, std::function<void()> then) {
        out_ = std::move(bytes);
        asio::async_write(stream_, asio::buffer(out_),
                          [self = this->shared_from_this(), then = std::move(then)](beast::error_code ec, std::size_t) {
                              if (!ec) then();
                          });
    }

    void close() {
        beast::error_code ec;
        stream_.lowest_layer().shutdown(tcp::socket::shutdown_send, ec);
        stream_.lowest_layer().close(ec);
    }

    vendorServer::impl& server_;
    Stream stream_;
    asio::steady_timer timer_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    vendorReply reply_;
    std::string out_;
};

}  // namespace

void vendorServer::impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) return;
#ifndef _WIN32
        if (tls) {
            std::make_shared<session<asio::ssl::stream<tcp::socket>>>(*this, std::move(socket), *tls)->start();
            accept();
            return;
        }
#endif
        std::make_shared<session<tcp::socket>>(*this, std::move(socket))->start();
        accept();
    });
}

vendorServer::vendorServer(std::uint16_t port) : impl_(std::make_unique<impl>()) { impl_->open(port); }

vendorServer::vendorServer(const tlsFiles& files, std::uint16_t port) : impl_(std::make_unique<impl>()) {
#ifndef _WIN32
    impl_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    beast::error_code ec;
    impl_->tls->use_certificate_chain_file(files.certFile, ec);
    if (!ec) impl_->tls->use_private_key_file(files.keyFile, asio::ssl::context::pem, ec);
    if (ec) {
        impl_->error = "certificate: " + ec.message();
        return;
    }
    impl_->open(port);
#else
    (void)files, (void)port;
    impl_->error = "this build's test server has no TLS";
#endif
}

vendorServer::~vendorServer() {
    impl_->io.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool vendorServer::listening() const { return impl_->port != 0; }
std::string vendorServer::error() const { return impl_->error; }
std::uint16_t vendorServer::port() const { return impl_->port; }

std::string vendorServer::origin() const {
#ifndef _WIN32
    const char* scheme = impl_->tls ? "https" : "http";
#else
    const char* scheme = "http";
#endif
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(impl_->port);
}

void vendorServer::setReply(vendorReply reply) {
    std::lock_guard lock(impl_->mu);
    impl_->reply = std::move(reply);
}

void vendorServer::setReplyFor(const std::string& method, const std::string& path, vendorReply reply) {
    std::lock_guard lock(impl_->mu);
    impl_->replyFor[method + " " + path] = std::move(reply);
}

std::vector<recordedRequest> vendorServer::requests() const {
    std::lock_guard lock(impl_->mu);
    return impl_->requests;
}

bool vendorServer::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mu);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->requests.size() >= n; });
}

std::size_t vendorServer::heldCount() const {
    std::lock_guard lock(impl_->mu);
    return impl_->held.size();
}

void vendorServer::releaseHeld() {
    asio::post(impl_->io, [this] {
        std::vector<std::function<void()>> resume;
        {
            std::lock_guard lock(impl_->mu);
            resume.swap(impl_->held);
        }
        for (auto& r : resume) r();
    });
}

bool vendorServerHasTls() {
#ifndef _WIN32
    return true;
#else
    return false;
#endif
}

testCertificate::testCertificate() {
#ifndef _WIN32
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec) /
                                      ("velmora-cert-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error_ = "cannot create " + dir.string();
        return;
    }
    dir_ = dir.string();
    cert_ = (dir / "cert.pem").string();
    key_ = (dir / "key.pem").string();
    // Fixed arguments; the only variable part is the folder, which this code made itself.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
                                " -keyout '" + key_ + "' -out '" + cert_ + "' >/dev/null 2>&1";
    ok_ = std::system(command.c_str()) == 0 && std::filesystem::exists(cert_) && std::filesystem::exists(key_);
    if (!ok_) error_ = "openssl could not make a certificate";
#else
    error_ = "certificates are made by the Linux tests only";
#endif
}

testCertificate::~testCertificate() {
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}
