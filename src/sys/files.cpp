#include "sys/files.h"

#include <algorithm>
#include <system_error>

#include "core/unicode.h"
#include "sys/paths.h"

#ifdef _WIN32
#include <windows.h>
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

enum class entryKind { missing, unreadable, folder, other };

// What a path names, without following a symbolic link (or, on Windows, any reparse point such as a
// junction): std::filesystem's symlink_status follows links on Windows, so the attributes are read there.
entryKind kindOf(const std::string& path) {
#ifdef _WIN32
    const std::u16string wide = utf8ToUtf16(path);
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str()));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? entryKind::missing
                                                                              : entryKind::unreadable;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return entryKind::other;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? entryKind::folder : entryKind::other;
#else
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(toFsPath(path), ec);
    if (st.type() == fs::file_type::not_found) return entryKind::missing;
    if (ec) return entryKind::unreadable;
    return st.type() == fs::file_type::directory ? entryKind::folder : entryKind::other;
#endif
}

// Lists a folder; false when it cannot be opened at all.
bool readDir(const std::string& dir, std::vector<std::string>& names) {
    std::error_code ec;
    fs::directory_iterator it(toFsPath(dir), ec);
    if (ec) return false;
    while (it != fs::directory_iterator()) {
        names.push_back(fromFsPath(it->path().filename()));
        it.increment(ec);
        if (ec) break;  // whatever was listed before the error is kept
    }
    if (ec && names.empty()) return false;
    std::sort(names.begin(), names.end());
    return true;
}

void walkFolder(const std::string& path, const std::function<void(const walkEntry&)>& visit) {
    std::vector<std::string> names;
    if (!readDir(path, names)) {
        visit({path, true, false});
        return;
    }
    visit({path, false, true});
    for (const std::string& name : names) {
        const std::string child = joinPath({path, name});
        switch (kindOf(child)) {
        case entryKind::folder: walkFolder(child, visit); break;
        case entryKind::other: visit({child, false, false}); break;
        default: visit({child, true, false}); break;  // vanished meanwhile, or unreadable
        }
    }
}

}  // namespace

std::vector<std::string> listDirNames(const std::string& dir) {
    std::vector<std::string> names;
    readDir(dir, names);
    return names;
}

void walkTree(const std::string& start, const std::function<void(const walkEntry&)>& visit) {
    switch (kindOf(start)) {
    case entryKind::folder: walkFolder(start, visit); break;
    case entryKind::other: visit({start, false, false}); break;
    default: visit({start, true, false}); break;
    }
}
