#include "sys/links.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include "core/unicode.h"
#include "sys/paths.h"

namespace {

struct splitPath {
    std::string root;                // "C:\" or "/"
    std::vector<std::string> parts;  // the elements after it, "." left out, ".." kept
};

bool isSeparator(char c, bool windows) { return c == '/' || (windows && c == '\\'); }

bool isDrive(std::string_view p) {
    return p.size() >= 3 && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')) && p[1] == ':' &&
           (p[2] == '\\' || p[2] == '/');
}

// An absolute local path's root and elements; nothing for any other path. Windows paths are
// cleaned first (Win32 resolves "." and ".." by the text before a link is looked at), also in
// their long form ("\\?\C:\...").
std::optional<splitPath> splitAbsolute(std::string_view path, bool windows) {
    std::string text(path);
    if (windows) {
        if (text.starts_with("\\\\?\\") && isDrive(std::string_view(text).substr(4))) text = text.substr(4);
        if (!isDrive(text)) return std::nullopt;
        text = winClean(text);
    } else if (!text.starts_with('/')) {
        return std::nullopt;
    }
    splitPath out{windows ? text.substr(0, 2) + "\\" : "/", {}};
    std::size_t at = windows ? 3 : 1;
    while (at <= text.size()) {
        std::size_t end = at;
        while (end < text.size() && !isSeparator(text[end], windows)) ++end;
        const std::string part = text.substr(at, end - at);
        if (!part.empty() && part != ".") out.parts.push_back(part);
        at = end + 1;
    }
    return out;
}

std::string joined(const std::string& folder, const std::string& name, bool windows) {
    return windows ? winJoin({folder, name}) : posixJoin({folder, name});
}

std::string parentOf(const std::string& folder, const std::string& root, bool windows) {
    if (folder.size() <= root.size()) return root;
    const std::size_t cut = folder.find_last_of(windows ? "\\/" : "/");
    return cut == std::string::npos || cut < root.size() ? root : folder.substr(0, cut);
}

// Whether path is folder or lies inside it (names compared as the system compares them).
bool within(const std::string& path, const std::string& folder, bool windows) {
    const std::string p = windows ? lowerText(path) : path;
    std::string f = windows ? lowerText(folder) : folder;
    if (p == f) return true;
    if (!f.empty() && !isSeparator(f.back(), windows)) f += windows ? '\\' : '/';
    return p.starts_with(f);
}

// A link's target as an absolute path, from the folder the link lies in.
std::string absoluteTarget(const std::string& linkFolder, const std::string& target, bool windows) {
    if (!windows) return target.starts_with('/') ? target : linkFolder + "/" + target;
    if (isDrive(target) || target.starts_with("\\\\") || target.starts_with("//")) return winClean(target);
    if (!target.empty() && isSeparator(target[0], true)) return winClean(linkFolder.substr(0, 2) + target);
    return winJoin({linkFolder, target});
}

std::optional<std::string> resolveParts(const splitPath& path, const linkRules& rules, int& hops) {
    const bool windows = rules.windows;
    std::string current = path.root;
    for (std::size_t i = 0; i < path.parts.size(); ++i) {
        const std::string& part = path.parts[i];
        if (part == "..") {
            current = parentOf(current, path.root, windows);
            continue;
        }
        const std::string next = joined(current, part, windows);
        const linkLookup found = rules.lookup(next);
        switch (found.what) {
        case linkLookup::kind::plain: current = next; continue;
        case linkLookup::kind::unreadable: return std::nullopt;
        case linkLookup::kind::missing: {
            // Nothing below a missing element is there to resolve.
            std::string rest = next;
            for (std::size_t j = i + 1; j < path.parts.size(); ++j) {
                rest = path.parts[j] == ".." ? parentOf(rest, path.root, windows) : joined(rest, path.parts[j], windows);
            }
            return rest;
        }
        case linkLookup::kind::link: break;
        }
        if (++hops > linkHops) return std::nullopt;
        const std::string target = absoluteTarget(current, found.target, windows);
        if (rules.remote(windows ? target : posixClean(target))) return std::nullopt;
        const std::optional<splitPath> targetPath = splitAbsolute(target, windows);
        if (!targetPath) return std::nullopt;  // a share or a device named without being one by rules.remote
        const std::optional<std::string> resolved = resolveParts(*targetPath, rules, hops);
        // A link to its own folder or one above it would have the folder read inside itself.
        if (!resolved || within(current, *resolved, windows)) return std::nullopt;
        current = *resolved;
    }
    return current;
}

std::uint16_t u16At(std::string_view data, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                      static_cast<unsigned char>(data[at + 1]) << 8);
}

std::uint32_t u32At(std::string_view data, std::size_t at) {
    return u16At(data, at) | static_cast<std::uint32_t>(u16At(data, at + 2)) << 16;
}

}  // namespace

std::optional<std::string> resolveLinks(std::string_view path, const linkRules& rules) {
    const std::optional<splitPath> parts = splitAbsolute(path, rules.windows);
    if (!parts) return std::string(path);
    int hops = 0;
    return resolveParts(*parts, rules, hops);
}

std::optional<std::string> reparseTarget(std::string_view data) {
    // REPARSE_DATA_BUFFER (learn.microsoft.com/windows-hardware/drivers/ddi/ntifs/ns-ntifs-_reparse_data_buffer):
    // the tag, the data's length, two reserved bytes, then the name offsets and lengths (in bytes,
    // from the path buffer), a symbolic link's flags, and the path buffer.
    constexpr std::uint32_t mountPointTag = 0xA0000003, symlinkTag = 0xA000000C;
    if (data.size() < 16 || 8u + u16At(data, 4) > data.size()) return std::nullopt;  // cut short
    const std::uint32_t tag = u32At(data, 0);
    std::size_t buffer = 0;
    if (tag == mountPointTag) {
        buffer = 16;
    } else if (tag == symlinkTag) {
        if (data.size() < 20) return std::nullopt;
        buffer = 20;
    } else {
        return std::nullopt;
    }
    const std::size_t offset = u16At(data, 8), length = u16At(data, 10);
    if (length == 0 || length % 2 != 0 || buffer + offset + length > data.size()) return std::nullopt;
    std::u16string name;
    for (std::size_t at = buffer + offset; at < buffer + offset + length; at += 2) name += static_cast<char16_t>(u16At(data, at));
    std::string target = utf16ToUtf8(name.data(), name.size());
    if (target.find('\0') != std::string::npos || target.empty()) return std::nullopt;
    if (target.starts_with("\\??\\UNC\\")) return "\\\\" + target.substr(8);
    if (target.starts_with("\\??\\")) {
        target = target.substr(4);
        // A drive path as it is; a volume's name ("Volume{…}") keeps the form of a device.
        return isDrive(target) ? target : "\\\\?\\" + target;
    }
    return target;
}

bool onNetworkMount(std::string_view path, std::string_view mountinfo) {
    // Each line: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [FIELDS...] - TYPE SOURCE OPTIONS
    // (man 5 proc_pid_mountinfo); a space in the mount point is written "\040".
    std::size_t best = 0;
    bool network = false;
    std::istringstream lines{std::string(mountinfo)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        const auto dash = std::find(fields.begin() + std::min<std::size_t>(fields.size(), 6), fields.end(), "-");
        if (dash == fields.end() || dash + 1 == fields.end()) continue;
        std::string point;
        const std::string& raw = fields[4];
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '3') {
                point += static_cast<char>((raw[i + 1] - '0') * 64 + (raw[i + 2] - '0') * 8 + (raw[i + 3] - '0'));
                i += 3;
            } else {
                point += raw[i];
            }
        }
        if (!within(std::string(path), point, false) || point.size() < best) continue;
        best = point.size();
        const std::string& type = *(dash + 1);
        network = false;
        for (std::string_view known : networkFileSystems) network = network || type == known;
    }
    return network;
}

std::string openedPath(std::string_view folder, std::string_view named) {
#ifdef _WIN32
    return isAbsolutePath(named) ? cleanPath(named) : joinPath({folder, named});
#else
    std::string raw(named);
    if (!isAbsolutePath(named) && !folder.empty()) raw = std::string(folder) + "/" + raw;
    if (!isAbsolutePath(raw)) return cleanPath(raw);
    const std::string followed = followLinks(raw);
    return followed.empty() ? cleanPath(raw) : followed;
#endif
}
