// Certificates are checked: a server whose self-signed certificate the client was not told to
// trust is refused; naming its certificate as an extra CA lets the same exchange through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "core/records.h"
#include "link/link.h"
#include "support/vendor_server.h"

using namespace std::chrono_literals;

namespace {

std::string lowerAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

class Tls : public testing::Test {
protected:
    void SetUp() override {
        resetRecordsForTest();
        ASSERT_TRUE(cert.ok()) << cert.error();
        server.emplace(vendorServer::tlsFiles{cert.certFile(), cert.keyFile()});
        ASSERT_TRUE(server->listening()) << server->error();
        ASSERT_EQ(server->origin().rfind("https://127.0.0.1:", 0), 0u);
    }
    void TearDown() override { resetRecordsForTest(); }

    linkTarget target(bool trustTheCertificate) const {
        return {.shopOrigin = server->origin(),
                .siteOrigin = "https://site.test",
                .limit = 5s,
                .extraCaFile = trustTheCertificate ? cert.certFile() : ""};
    }
    reportResult sendReport(bool trust) const {
        return reportTo(target(trust), "Oyuncu_1", "123456", "clean", {}, "", std::nullopt, std::nullopt);
    }

    testCertificate cert;
    std::optional<vendorServer> server;
};

TEST_F(Tls, AnUntrustedCertificateIsRefused) {
    const reportResult r = sendReport(false);
    RecordProperty("err", r.err);
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.err.rfind("baglanti: ", 0), 0u) << r.err;
    EXPECT_NE(lowerAscii(r.err).find("certificate"), std::string::npos) << r.err;
    EXPECT_TRUE(server->requests().empty());

    server->setReply({.body = R"({"Min":"9","Latest":"9"})"});
    checkVersionAt(target(false));
    std::lock_guard lock(versionInfo.mu);
    EXPECT_TRUE(versionInfo.checked);
    EXPECT_FALSE(versionInfo.outdated);
    EXPECT_EQ(versionInfo.latest, "");
}

TEST_F(Tls, ATrustedCertificateLetsTheExchangeThrough) {
    const reportResult r = sendReport(true);
    EXPECT_TRUE(r.sent) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(server->requests()[0].header("Content-Type"), "application/json");

    server->setReply({.status = 500, .body = R"({"Min":"9","Latest":"9.1"})"});
    checkVersionAt(target(true));
    std::lock_guard lock(versionInfo.mu);
    EXPECT_TRUE(versionInfo.checked);
    EXPECT_TRUE(versionInfo.outdated);
    EXPECT_EQ(versionInfo.latest, "9.1");
}

}  // namespace
