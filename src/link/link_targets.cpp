#include "core/settings.h"
#include "link/link.h"

linkTarget versionLink() {
    return {.shopOrigin = std::string(shopOrigin), .siteOrigin = std::string(siteOrigin), .limit = std::chrono::seconds(8)};
}

linkTarget reportLink() {
    return {.shopOrigin = std::string(shopOrigin), .siteOrigin = std::string(siteOrigin), .limit = std::chrono::seconds(20)};
}
