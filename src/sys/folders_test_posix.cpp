// The Linux edition's folders on this machine: the environment's, and the account's own home too
// when the environment names another.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "support/test_env.h"
#include "sys/sys.h"

namespace {

std::string accountHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

TEST(SystemFolders, TheAccountsHomeIsReadWhenTheEnvironmentNamesAnother) {
    const std::string account = accountHome();
    ASSERT_TRUE(account.starts_with('/')) << "this account has no home in the user database";
    scopedEnv data("XDG_DATA_HOME", std::nullopt), config("XDG_CONFIG_HOME", std::nullopt);
    {
        scopedEnv home("HOME", account);
        const scanFolders f = systemFolders();
        EXPECT_EQ(f.profile, account);
        EXPECT_TRUE(f.alsoRead.empty()) << f.alsoRead.front().profile;
    }
    struct decoyCase {
        const char* what;
        std::optional<std::string> home, dataHome;
    };
    tempDir dir;
    const std::vector<decoyCase> cases = {
        {"HOME names an empty folder", dir.str(), std::nullopt},
        {"XDG_DATA_HOME moves the trash and the recent files", account, dir.str()},
        {"no HOME at all", std::nullopt, std::nullopt},
    };
    for (const decoyCase& c : cases) {
        scopedEnv home("HOME", c.home), dataHome("XDG_DATA_HOME", c.dataHome);
        const scanFolders f = systemFolders();
        ASSERT_EQ(f.alsoRead.size(), 1u) << c.what;
        const scanFolders& own = f.alsoRead.front();
        EXPECT_EQ(own.profile, account) << c.what;
        EXPECT_EQ(own.game, account + "/.minecraft") << c.what;
        EXPECT_EQ(own.recycleBins, std::vector<std::string>{account + "/.local/share/Trash"}) << c.what;
        EXPECT_EQ(everyHome(f).size(), 2u) << c.what;
    }
}

}  // namespace
