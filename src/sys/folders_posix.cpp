#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "sys/file_reader.h"
#include "sys/sys.h"

namespace {

// homeFolders with the user-dirs.dirs of the configuration folder.
scanFolders foldersOfHome(const std::string& home, const std::string& dataHome, const std::string& configHome) {
    const std::string base = configHome.starts_with('/') ? configHome : home + "/.config";
    fileReader file(base + "/user-dirs.dirs");
    const std::string userDirs = file.open() ? file.read(0, 64 * 1024) : std::string();
    return homeFolders(home, dataHome, configHome, userDirs);
}

// The home folder of this process's account in the user database; empty when it has none.
std::string accountHome() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return "";
    return found->pw_dir;
}

bool sameFolders(const scanFolders& a, const scanFolders& b) {
    return a.profile == b.profile && a.local == b.local && a.roaming == b.roaming && a.downloads == b.downloads &&
           a.desktop == b.desktop;
}

}  // namespace

// The Linux edition's folders, from the home folder and XDG's rules; the account's own home is read
// as well when the environment names other folders.
scanFolders systemFolders() {
    scanFolders f = foldersOfHome(envValue("HOME"), envValue("XDG_DATA_HOME"), envValue("XDG_CONFIG_HOME"));
    const std::string account = accountHome();
    if (account.starts_with('/')) {
        scanFolders own = foldersOfHome(account, "", "");
        if (!sameFolders(f, own)) f.alsoRead.push_back(std::move(own));
    }
    return f;
}
