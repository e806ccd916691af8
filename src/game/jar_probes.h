// The deep look at the game's jars: every jar of its live installation, of the running game's mods
// folder and of its launch arguments is opened and its contents matched, so that a renamed client
// is still found. The installed game's jars need nothing earlier and are read beside the trace
// probes; the launch's once the game's analysis has told its command lines.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "scan/match.h"
#include "sys/sys.h"

// The soft finding of a jar that the launch arguments add from a user folder outside the game folder.
inline constexpr std::string_view addedFromOutsidePrefix = "~oyuna dışarıdan eklenmiş: ";

// The folders a jar added to the game from outside would come from: the Downloads, Desktop and local
// Temp of every home, the system's temporary folder, and the TEMP, TMP and TMPDIR variables' folders.
std::vector<std::string> outsideFolders(const scanFolders& user);

// Inspects the jars (also zips and disabled jars) of gameInstallFolders(user) (at any depth), of the
// mods folders of gameFolders and of the "--gameDir" that cmdlines name (at any depth), and every
// file of code that the launch in cmdlines brings (addLaunchCode): agents, class and module path
// entries, added mods (a folder stands for the archives at any depth below it, "@FILE" for the
// paths listed in that file), folders that replace or join the mods folder (at any depth), legacy
// FML's "--mods", and each "--version"'s jar in the versions folder of the game folder, of the
// default one and of the launcher's own (the one above "--assetsDir"). A relative path lies in that
// "--gameDir", else in the first of gameFolders. The launch includes Java's argument files that
// cmdlines name (argFileLaunchText), which may name the "--gameDir" as well. Each file is inspected
// once; a path on another machine is never opened. The whole look takes at most limit (the tools'
// limit): what is not read by then is left.
void scanJars(const scanFolders& user, std::string_view cmdlines, const emitFn& emit,
              const std::vector<std::string>& gameFolders = {}, std::chrono::milliseconds limit = toolTimeLimit);

// The same look in two parts, which together read what scanJars reads, each within its own limit:
// the jars of gameInstallFolders(user), giving the keys of the files it listed, and then the rest.
// The second leaves out the jars that the first read to its end and reads those that the first
// part's limit met (where the launch names them) after its own.
struct installedJarKeys {
    std::set<std::string> read;
    std::set<std::string> unread;  // cut short by the limit, or never opened
};
installedJarKeys scanInstalledJars(const scanFolders& user, const emitFn& emit,
                                   std::chrono::milliseconds limit = toolTimeLimit);
void scanLaunchJars(const scanFolders& user, std::string_view cmdlines, const emitFn& emit,
                    const std::vector<std::string>& gameFolders, const installedJarKeys& installed,
                    std::chrono::milliseconds limit = toolTimeLimit);
