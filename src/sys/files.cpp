#include "sys/files.h"

#include <algorithm>
#include <system_error>

#include "core/unicode.h"
#include "sys/links.h"
#include "sys/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>

#include <cerrno>
#include <memory>
#endif

namespace fs = std::filesystem;

fs::path toFsPath(const std::string& utf8) {
#ifdef _WIN32
    const std::u16string wide = utf8ToUtf16(utf8);
    return fs::path(std::wstring(wide.begin(), wide.end()));
#else
    return fs::path(utf8);
#endif
}

std::string fromFsPath(const fs::path& path) {
#ifdef _WIN32
    const std::wstring& wide = path.native();
    const std::u16string units(wide.begin(), wide.end());
    return utf16ToUtf8(units.data(), units.size());
#else
    return path.native();
#endif
}

namespace {

// link: a symbolic link or junction, which is never entered but may lead to a folder.
enum class entryKind { missing, unreadable, folder, link, other };

#ifdef _WIN32
// The path as Win32 file calls take it: the extended-length form for absolute paths, so that a
// folder deeper than 260 characters is still read (the program's manifest also declares itself
// long-path aware).
std::u16string win32Path(const std::string& path) { return utf8ToUtf16(winExtended(path)); }

// A folder that is a link to another place (symbolic link, junction: a "name surrogate" reparse
// point) is never entered; other reparse points, such as cloud placeholders, are real folders.
entryKind kindOfAttributes(DWORD attributes, DWORD reparseTag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag)) return entryKind::link;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? entryKind::folder : entryKind::other;
}
#endif

// What a path names, without following a symbolic link (or, on Windows, any reparse point such as a
// junction): std::filesystem's symlink_status follows links on Windows, so the attributes are read there.
entryKind kindOf(const std::string& path) {
#ifdef _WIN32
    const std::u16string wide = win32Path(path);
    const wchar_t* name = reinterpret_cast<const wchar_t*>(wide.c_str());
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? entryKind::missing
                                                                              : entryKind::unreadable;
    }
    DWORD tag = 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // The reparse tag comes with the entry's own find data.
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(name, &data);
        if (find != INVALID_HANDLE_VALUE) {
            tag = data.dwReserved0;
            FindClose(find);
        } else {
            tag = IO_REPARSE_TAG_SYMLINK;  // unknown: never enter it
        }
    }
    return kindOfAttributes(attributes, tag);
#else
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(toFsPath(path), ec);
    if (st.type() == fs::file_type::not_found) return entryKind::missing;
    if (ec) return entryKind::unreadable;
    if (st.type() == fs::file_type::directory) return entryKind::folder;
    return st.type() == fs::file_type::symlink ? entryKind::link : entryKind::other;
#endif
}

// One entry of a listing, with what the listing itself said about it.
struct dirEntry {
    std::string name;
    entryKind kind = entryKind::other;
};

enum class listing { unopened, complete, partial };  // partial: ended with an error

#ifdef _WIN32
// Lists a folder with the attributes that the listing returns.
listing readDirEntries(const std::string& dir, std::vector<dirEntry>& entries) {
    if (dir.empty()) return listing::unopened;
    std::u16string pattern = win32Path(dir);
    const char16_t last = pattern.back();
    if (last != u'\\' && last != u'/' && last != u':') pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(reinterpret_cast<const wchar_t*>(pattern.c_str()), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        // No entry at all (a drive's empty root folder) is an empty listing, not an error.
        return GetLastError() == ERROR_FILE_NOT_FOUND && kindOf(dir) == entryKind::folder ? listing::complete
                                                                                          : listing::unopened;
    }
    bool failed = false;
    for (;;) {
        const std::u16string_view name(reinterpret_cast<const char16_t*>(data.cFileName));
        if (name != u"." && name != u"..") {
            entries.push_back({utf16ToUtf8(name.data(), name.size()), kindOfAttributes(data.dwFileAttributes, data.dwReserved0)});
        }
        if (!FindNextFileW(find, &data)) {
            failed = GetLastError() != ERROR_NO_MORE_FILES;
            break;
        }
    }
    FindClose(find);
    return failed ? listing::partial : listing::complete;
}
#else
// Lists a folder with the types that the listing returns (an entry of unknown type is looked up).
listing readDirEntries(const std::string& dir, std::vector<dirEntry>& entries) {
    if (dir.empty()) return listing::unopened;
    DIR* stream = opendir(dir.c_str());
    if (stream == nullptr) return listing::unopened;
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(stream, closedir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(stream);
        if (entry == nullptr) break;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        entryKind kind = entryKind::other;
        if (entry->d_type == DT_DIR) {
            kind = entryKind::folder;
        } else if (entry->d_type == DT_LNK) {
            kind = entryKind::link;
        } else if (entry->d_type == DT_UNKNOWN) {
            kind = kindOf(joinPath({dir, name}));
        }
        entries.push_back({std::string(name), kind});
    }
    return errno != 0 ? listing::partial : listing::complete;
}
#endif

// Lists a folder in ascending byte order of the names.
listing readDir(const std::string& dir, std::vector<dirEntry>& entries) {
    const listing result = readDirEntries(dir, entries);
    std::sort(entries.begin(), entries.end(), [](const dirEntry& a, const dirEntry& b) { return a.name < b.name; });
    return result;
}

void walkFolder(const std::string& path, const std::function<void(const walkEntry&)>& visit) {
    std::vector<dirEntry> entries;
    // A folder whose listing failed, even partway, is reported once with its error and not entered.
    if (readDir(path, entries) != listing::complete) {
        visit({path, true, false});
        return;
    }
    visit({path, false, true});
    for (const dirEntry& entry : entries) {
        const std::string child = joinPath({path, entry.name});
        switch (entry.kind) {
        case entryKind::folder: walkFolder(child, visit); break;
        case entryKind::link:
        case entryKind::other: visit({child, false, false}); break;
        default: visit({child, true, false}); break;  // vanished meanwhile, or unreadable
        }
    }
}

}  // namespace

bool isFolder(const std::string& path) {
    if (followLinks(path).empty()) return false;  // a link that is not followed leads to no folder
    std::error_code ec;
    return std::filesystem::is_directory(toFsPath(path), ec);
}

std::vector<std::string> listDirNames(const std::string& dir) {
    if (followLinks(dir).empty()) return {};
    // Whatever the listing returned is kept, also when it ended with an error.
    std::vector<dirEntry> entries;
    readDir(dir, entries);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (dirEntry& entry : entries) names.push_back(std::move(entry.name));
    return names;
}

std::vector<dirItem> listDir(const std::string& dir) {
    if (followLinks(dir).empty()) return {};
    std::vector<dirEntry> entries;
    readDir(dir, entries);
    std::vector<dirItem> items;
    items.reserve(entries.size());
    for (dirEntry& entry : entries) {
        // Only a link needs a look beyond the listing: the folder it leads to, followed as isFolder does.
        const bool folder = entry.kind == entryKind::folder ||
                            (entry.kind == entryKind::link && isFolder(joinPath({dir, entry.name})));
        items.push_back({std::move(entry.name), folder});
    }
    return items;
}

void walkTree(const std::string& start, const std::function<void(const walkEntry&)>& visit) {
    // Links on the way to the start, and the start itself when it is one, are followed to a local
    // folder only; the start's own path names what lies there.
    if (followLinks(start).empty()) {
        visit({start, true, false});
        return;
    }
    switch (kindOf(start)) {
    case entryKind::folder: walkFolder(start, visit); break;
    case entryKind::link:
    case entryKind::other:
        if (isFolder(start)) {
            walkFolder(start, visit);  // a link to a folder
        } else {
            visit({start, false, false});
        }
        break;
    default: visit({start, true, false}); break;
    }
}
