#include "scan/registry_history.h"

#include <algorithm>
#include <array>

#include "core/unicode.h"
#include "sys/paths.h"

namespace {

constexpr std::string_view gap = "    ";  // what reg puts between a value's name, type and data

bool allHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return hexDigitValue(c) >= 0; });
}

// Whether data is what reg prints for a value of this type.
bool dataFits(std::string_view type, std::string_view data) {
    if (type == "REG_BINARY") return data.size() % 2 == 0 && allHex(data);
    return data.size() > 2 && data.starts_with("0x") && allHex(data.substr(2));  // REG_DWORD, REG_QWORD
}

// Where the last marker (a gap and a type) on a line lies that reg could have printed as the type:
// one followed by the end of the line or by a gap; npos when there is none.
std::size_t lastTypeAt(std::string_view line, std::string_view marker) {
    for (std::size_t at = line.rfind(marker); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : line.rfind(marker, at - 1)) {
        const std::string_view rest = line.substr(at + marker.size());
        if (rest.empty() || rest.starts_with(gap)) return at;
    }
    return std::string_view::npos;
}

// The value on one line (its trailing CR already gone), when it is of one of the types read here.
std::optional<regValue> valueOn(std::string_view line) {
    if (!line.starts_with(gap)) return std::nullopt;
    constexpr std::array<std::string_view, 3> types = {"REG_BINARY", "REG_DWORD", "REG_QWORD"};
    std::optional<regValue> found;
    std::size_t foundAt = 0;
    for (std::string_view type : types) {
        const std::string marker = std::string(gap) + std::string(type);
        const std::size_t at = lastTypeAt(line, marker);
        if (at == std::string_view::npos || at < gap.size() || (found && at < foundAt)) continue;
        std::string_view data = line.substr(at + marker.size());
        if (!data.empty()) data.remove_prefix(gap.size());
        if (!data.empty() && !dataFits(type, data)) continue;
        found = regValue{"", std::string(line.substr(gap.size(), at - gap.size())), std::string(data)};
        foundAt = at;
    }
    return found;
}

std::string lastPart(std::string_view path) { return winBase(path); }

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

}  // namespace

std::vector<regValue> regValues(std::string_view listing) {
    std::vector<regValue> values;
    std::string key;
    forEachLine(listing, [&](std::string_view line) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with("HKEY_")) {
            key = std::string(line);
        } else if (std::optional<regValue> value = valueOn(line)) {
            value->key = key;
            values.push_back(std::move(*value));
        }
    });
    return values;
}

std::optional<std::string> recentDocName(std::string_view hex) {
    std::u16string units;
    for (std::size_t at = 0; at + 4 <= hex.size(); at += 4) {
        int digits[4];
        for (int i = 0; i < 4; ++i) {
            digits[i] = hexDigitValue(hex[at + i]);
            if (digits[i] < 0) return std::nullopt;
        }
        const auto unit = static_cast<char16_t>((digits[2] << 12) | (digits[3] << 8) | (digits[0] << 4) | digits[1]);
        if (unit == 0) {
            if (units.empty()) return std::nullopt;
            return utf16ToUtf8(units.data(), units.size());
        }
        if (units.size() == recentDocNameLimit) return std::nullopt;
        units += unit;
    }
    return std::nullopt;
}

std::string rot13(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
    }
    return out;
}

std::vector<std::string> recentDocNames(std::string_view listing) {
    std::vector<std::string> names;
    for (const regValue& value : regValues(listing)) {
        // The numbered values are the items; MRUListEx holds their order.
        if (!allDigits(value.name)) continue;
        if (std::optional<std::string> name = recentDocName(value.data)) names.push_back(std::move(*name));
    }
    return names;
}

std::vector<std::string> userAssistPaths(std::string_view listing) {
    std::vector<std::string> paths;
    for (const regValue& value : regValues(listing)) {
        if (lastPart(value.key) != "Count") continue;  // a GUID key's own Version value, the Settings key
        paths.push_back(rot13(value.name));
    }
    return paths;
}

std::vector<std::string> compatStorePaths(std::string_view listing) {
    std::vector<std::string> paths;
    for (const regValue& value : regValues(listing)) paths.push_back(value.name);
    return paths;
}

std::vector<std::string> programFilesForms(std::string_view path, const std::vector<std::string>& programFiles) {
    // FOLDERID_ProgramFilesX64 and FOLDERID_ProgramFilesX86 (KnownFolders.h).
    for (std::string_view id : {"{6D809377-6AF0-444B-8957-A3773F02200E}\\", "{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}\\"}) {
        if (path.size() < id.size() || !equalIgnoringAsciiCase(path.substr(0, id.size()), id)) continue;
        std::vector<std::string> forms;
        for (const std::string& folder : programFiles) forms.push_back(winJoin({folder, path.substr(id.size())}));
        return forms;
    }
    return {std::string(path)};
}
