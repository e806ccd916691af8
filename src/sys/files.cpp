#include "sys/files.h"

#include <algorithm>
#include <system_error>

#include "core/unicode.h"
#include "sys/paths.h"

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

// Lists a folder; false when it cannot be opened at all.
bool readDir(const std::string& dir, std::vector<std::string>& names) {
    std::error_code ec;
    fs::directory_iterator it(toFsPath(dir), ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        names.push_back(fromFsPath(it->path().filename()));
        if (ec) break;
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
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(toFsPath(child), ec);
        if (ec) {
            visit({child, true, false});
        } else if (st.type() == fs::file_type::directory) {
            walkFolder(child, visit);
        } else {
            visit({child, false, false});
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
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(toFsPath(start), ec);
    if (ec || st.type() == fs::file_type::not_found) {
        visit({start, true, false});
    } else if (st.type() == fs::file_type::directory) {
        walkFolder(start, visit);
    } else {
        visit({start, false, false});
    }
}
