// Interim server link until the HTTPS client lands: the check does nothing and no report is sent.
#include "link/link.h"

void checkVersion() {}

reportResult report(const std::string&, const std::string&, const std::string&, const std::vector<std::string>&,
                    const std::string&, const std::optional<std::vector<std::string>>&,
                    const std::optional<std::vector<std::string>>&) {
    return {false, "rapor gönderimi henüz yok"};
}
