// The server's transport: TLS with the configured certificate, and connections that send too slowly.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <cstdlib>

#include "test_client.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A self-signed certificate for 127.0.0.1, made by the openssl tool.
bool makeCertificate(const tempDir& dir) {
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                (dir.path / "key.pem").string() + " -out " + (dir.path / "cert.pem").string() +
                                " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(PanelTransport, ServesOverTlsWithSecureCookies) {
    ASSERT_TRUE(initCrypto());
    tempDir certs;
    ASSERT_TRUE(makeCertificate(certs));
    const std::string cert = (certs.path / "cert.pem").string();
    runningPanel panel(unixMillis, {"127.0.0.1", 0, cert, (certs.path / "key.pem").string()});

    const clientAnswer version = callTls(panel.port(), cert, {"GET", "/api/tarsk?v=2.1"});
    EXPECT_EQ(version.status, 200u);
    EXPECT_NE(version.body.find("\"Min\":\"2.1\""), std::string::npos);

    std::string error;
    ASSERT_TRUE(panel.store->setStaff("ayse", *hashPassword("parola-1234"), error)) << error;
    const clientAnswer login =
        callTls(panel.port(), cert, {"POST", "/staff/login", R"({"name":"ayse","password":"parola-1234"})"});
    ASSERT_EQ(login.status, 200u);
    ASSERT_EQ(login.setCookies.size(), 1u);
    EXPECT_NE(login.setCookies[0].find("; HttpOnly; SameSite=Strict"), std::string::npos);
    EXPECT_TRUE(login.setCookies[0].ends_with("; Secure"));

    // Plain HTTP to the TLS port gets nothing.
    EXPECT_EQ(call(panel.port(), {"GET", "/api/tarsk"}).status, 0u);
}

TEST(PanelTransport, RefusesAMissingCertificate) {
    std::string error;
    EXPECT_FALSE(panelServer::listen({"127.0.0.1", 0, "/nonexistent/cert.pem", "/nonexistent/key.pem"}, error));
    EXPECT_TRUE(error.starts_with("TLS certificate or key: ")) << error;
    EXPECT_FALSE(panelServer::listen({"not-an-address", 0, "", ""}, error));
    EXPECT_TRUE(error.starts_with("listen address not-an-address: ")) << error;
}

// A client that starts a request and stops sending is cut off after the read timeout, while an
// ordinary client on the same server is served.
TEST(PanelTransport, SlowClientIsCutOff) {
    listenSettings listen;
    listen.readTimeout = std::chrono::milliseconds(200);
    runningPanel panel(unixMillis, listen);

    asio::io_context io;
    tcp::socket slow(io);
    slow.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), panel.port()));
    asio::write(slow, asio::buffer(std::string("POST /api/tarsk HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{")));

    EXPECT_EQ(call(panel.port(), {"GET", "/api/tarsk"}).status, 200u);

    const auto start = std::chrono::steady_clock::now();
    char byte = 0;
    boost::system::error_code ec;
    asio::read(slow, asio::buffer(&byte, 1), ec);  // blocks until the server closes the connection
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(panel.store->count(), 0);
}

}  // namespace
