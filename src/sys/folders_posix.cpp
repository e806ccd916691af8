#include "sys/file_reader.h"
#include "sys/sys.h"

// The Linux edition's folders, from the home folder and XDG's rules.
scanFolders systemFolders() {
    const std::string home = envValue("HOME");
    const std::string config = envValue("XDG_CONFIG_HOME");
    const std::string base = config.starts_with('/') ? config : home + "/.config";
    fileReader file(base + "/user-dirs.dirs");
    const std::string userDirs = file.open() ? file.read(0, 64 * 1024) : std::string();
    return homeFolders(home, envValue("XDG_DATA_HOME"), config, userDirs);
}
