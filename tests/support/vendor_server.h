// A scriptable stand-in for the vendor's server, for tests of the server link: plain HTTP, or
// HTTPS with a self-signed certificate made for the test (Linux only). Listens on 127.0.0.1.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct vendorReply {
    enum class how {
        whole,         // status line, headers and the whole body
        silent,        // accept and read the request, then never answer
        closeMidBody,  // announce the whole body, send its first cutAt bytes, close
        holdBody,      // send headers and the first cutAt bytes, then wait for releaseHeld()
    };
    unsigned status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // extra header lines
    std::chrono::milliseconds delay{0};                        // before anything is sent
    how mode = how::whole;
    std::size_t cutAt = 0;
};

struct recordedRequest {
    std::string method;
    std::string path;
    std::string query;  // after "?", without it
    std::vector<std::pair<std::string, std::string>> headers;  // as sent
    std::string body;

    // The value of the first header with this name (compared without regard to ASCII case).
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// A certificate and key for 127.0.0.1 and localhost, made with the openssl command-line tool in a
// fresh folder that goes away with the object.
class testCertificate {
public:
    testCertificate();
    ~testCertificate();
    testCertificate(const testCertificate&) = delete;
    testCertificate& operator=(const testCertificate&) = delete;
    bool ok() const { return ok_; }
    const std::string& certFile() const { return cert_; }
    const std::string& keyFile() const { return key_; }
    const std::string& error() const { return error_; }

private:
    std::string dir_, cert_, key_, error_;
    bool ok_ = false;
};

class vendorServer {
public:
    struct tlsFiles {
        std::string certFile;
        std::string keyFile;
    };
    // Plain HTTP on a port the system chooses (or the given one).
    explicit vendorServer(std::uint16_t port = 0);
    // HTTPS with the given certificate (not available in the Windows build).
    explicit vendorServer(const tlsFiles& tls, std::uint16_t port = 0);
    ~vendorServer();
    vendorServer(const vendorServer&) = delete;
    vendorServer& operator=(const vendorServer&) = delete;

    bool listening() const;
    std::string error() const;  // why it is not listening
    std::uint16_t port() const;
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
    std::string origin() const;

    // The answer to every later request.
    void setReply(vendorReply reply);
    // The answer to later requests with this method and path (query aside); others get setReply's.
    void setReplyFor(const std::string& method, const std::string& path, vendorReply reply);
    // Every request read so far, in order.
    std::vector<recordedRequest> requests() const;
    // Waits until at least n requests have been read; false at the timeout.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
    // How many answers in holdBody mode are waiting now.
    std::size_t heldCount() const;
    // Lets every held answer send the rest of its body and close.
    void releaseHeld();

    struct impl;

private:
    std::unique_ptr<impl> impl_;
};

// Whether this build's test server can speak TLS.
bool vendorServerHasTls();
