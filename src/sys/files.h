// Folder listing and the recursive walk that the trace probes and the game analysis read the disk with.
// Names and paths are UTF-8 on both builds; nothing here reports an error other than through the walk.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// UTF-8 text <-> filesystem path (the Win32 edge converts to and from UTF-16).
std::filesystem::path toFsPath(const std::string& utf8);
std::string fromFsPath(const std::filesystem::path& path);

// The names of a folder's entries, files and folders alike, in ascending byte order. Whatever the
// listing returned is kept, also when it ended with an error; a folder that cannot be opened gives
// none, nor does one that links lead to and followLinks does not follow (another machine, a loop).
std::vector<std::string> listDirNames(const std::string& dir);

// The same entries, each with whether it is a folder as isFolder tells it, from the listing's own
// information where it can (only a link is looked up).
struct dirItem {
    std::string name;
    bool folder = false;
};
std::vector<dirItem> listDir(const std::string& dir);

// Whether path names a folder (a link to a local one included, see followLinks); false when it
// cannot be told.
bool isFolder(const std::string& path);

struct walkEntry {
    std::string path;   // the start folder joined with the names below it
    bool error = false; // true: the entry's information could not be read, or the folder not listed
    bool isDir = false; // meaningful only without an error; a symbolic link is never a folder here
};

// Reports the start folder, then every entry below it at any depth: a folder's entries in name
// order, each folder just before its contents, symbolic links below the start reported and not
// followed. A start that is a link (symbolic link, junction) to a local folder, or lies behind one,
// is walked where the link leads, the paths reported under the start (see followLinks). A start
// folder that does not exist or that links lead away from (another machine, a loop), an entry whose
// information cannot be read and a folder that cannot be listed are each reported once with error
// set; such a folder's contents are not visited.
void walkTree(const std::string& start, const std::function<void(const walkEntry&)>& visit);
