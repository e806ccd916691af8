// The version check: one GET at start; its answer fills versionInfo in one locked section.
#include <mutex>
#include <shared_mutex>
#include <string>

#include "core/records.h"
#include "core/settings.h"
#include "link/https.h"
#include "link/link.h"
#include "link/newer.h"
#include "web/json_read.h"

namespace {

// Only the first JSON value within this many bytes of the body is read.
constexpr std::size_t versionBodyCap = 4096;

struct versionReply {
    std::string Min;
    std::string Latest;
    std::string URL;
    std::string Message;
};

bool onOrigin(const std::string& url, const std::string& origin) {
    const std::string prefix = origin + "/";
    return url.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void checkVersion() { checkVersionAt(versionLink()); }

void checkVersionAt(const linkTarget& target) {
    std::unique_lock<std::shared_mutex> lock(versionInfo.mu, std::defer_lock);
    httpsRequest request{
        .method = "GET",
        .url = target.shopOrigin + "/api/tarsk?v=" + std::string(appVersion),
        .limit = target.limit,
        .bodyCap = versionBodyCap,
        .extraCaFile = target.extraCaFile,
        // From the moment the answer's headers are in, readers wait until it has been applied.
        .onHeaders = [&lock] { lock.lock(); },
    };
    const httpsResponse response = sendHttps(request);
    if (!lock.owns_lock()) lock.lock();

    versionInfo.checked = true;  // a failed check counts as checked
    if (!response.answered) return;
    // The status code is not examined: any answer's body may carry the reply.
    versionReply reply;
    const bool decoded = readJsonFields(response.body,
                                        {{"Min", &reply.Min},
                                         {"Latest", &reply.Latest},
                                         {"URL", &reply.URL},
                                         {"Message", &reply.Message}},
                                        jsonTypeRule::strict);
    if (!decoded) return;

    versionInfo.latest = reply.Latest;
    if (onOrigin(reply.URL, target.shopOrigin) || onOrigin(reply.URL, target.siteOrigin)) versionInfo.url = reply.URL;
    versionInfo.message = reply.Message;
    if (!reply.Min.empty() && newer(reply.Min, appVersion)) versionInfo.outdated = true;
}
