// The real version-check path: checkVersionAt against an in-process HTTP server whose answer body is
// the input. Afterwards versionInfo must hold exactly what the rules give for that body: only the
// first 4096 bytes read; an undecodable reply changes nothing but "checked"; "url" only taken on one
// of the two origins; "outdated" only when Min is newer than 2.1.
#include <memory>
#include <mutex>
#include <thread>

#include "core/records.h"
#include "core/settings.h"
#include "json_reference.h"
#include "link/link.h"
#include "link/newer.h"
#include "web/http_server.h"

namespace {

struct vendor {
    std::unique_ptr<loopbackServer> server;
    std::mutex mu;
    std::string body;

    vendor() {
        std::string error;
        server = loopbackServer::listen(error);
        if (!server) fuzzFail("the stand-in vendor server did not start");
        std::thread([this] {
            server->serve([this](const httpRequest&) {
                std::lock_guard lock(mu);
                return httpResponse{.status = 200, .contentType = "application/json", .body = body};
            });
        }).detach();
    }
};

vendor& theVendor() {
    static vendor* v = new vendor;  // serves as long as the fuzzing process runs
    return *v;
}

bool onOrigin(const std::string& url, const std::string& origin) { return url.rfind(origin + "/", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vendor& v = theVendor();
    const std::string body(reinterpret_cast<const char*>(data), size);
    {
        std::lock_guard lock(v.mu);
        v.body = body;
    }
    const std::string shop = "http://127.0.0.1:" + std::to_string(v.server->port());
    const std::string site = "https://site.example";
    resetRecordsForTest();
    checkVersionAt(linkTarget{.shopOrigin = shop, .siteOrigin = site, .limit = std::chrono::seconds(10)});

    const auto fields = refReadFields(std::string_view(body).substr(0, 4096), {"Min", "Latest", "URL", "Message"},
                                      jsonTypeRule::strict);
    std::lock_guard lock(versionInfo.mu);
    fuzzCheck(versionInfo.checked, "the check did not count as checked");
    if (!fields) {
        fuzzCheck(!versionInfo.outdated && versionInfo.latest.empty() && versionInfo.message.empty() &&
                      versionInfo.url == defaultDownloadURL,
                  "an undecodable reply changed the record");
        return 0;
    }
    const std::string& min = (*fields)[0];
    const std::string& url = (*fields)[2];
    fuzzCheck(versionInfo.latest == (*fields)[1], "latest is not the reply's Latest");
    fuzzCheck(versionInfo.message == (*fields)[3], "message is not the reply's Message");
    const bool takeUrl = onOrigin(url, shop) || onOrigin(url, site);
    fuzzCheck(versionInfo.url == (takeUrl ? url : std::string(defaultDownloadURL)), "url was taken against the rule");
    fuzzCheck(versionInfo.outdated == (!min.empty() && newer(min, appVersion)), "outdated against the rule");
    return 0;
}
