#include "scan/resource_packs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <set>

#include "core/unicode.h"
#include "scan/keywords.h"
#include "scan/trace_probes.h"
#include "scan/zip_read.h"
#include "sys/file_reader.h"
#include "sys/files.h"
#include "sys/paths.h"

namespace {

// A name lower-cased, with a mark for each byte whose character was a capital letter.
struct foldedName {
    std::string text;
    std::vector<bool> capital;
};

foldedName fold(std::string_view name) {
    foldedName f;
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t c = decodeUtf8(name, pos);
        const char32_t lower = lowerRune(c);
        appendUtf8(f.text, lower);
        f.capital.resize(f.text.size(), lower != c);
    }
    return f;
}

bool isAsciiLetter(char c) { return c >= 'a' && c <= 'z'; }

// A byte of a word: an ASCII letter or digit, or any byte of a character outside ASCII.
bool isWordByte(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || static_cast<unsigned char>(c) >= 0x80; }

// Whether a word begins at byte at (equally: the word before it ends there).
bool wordStartsAt(const foldedName& f, std::size_t at) {
    if (at == 0 || at == f.text.size()) return true;
    if (!isWordByte(f.text[at - 1]) || !isWordByte(f.text[at])) return true;
    // A capital after a small letter: "MyXrayPack".
    return f.capital[at] && isAsciiLetter(f.text[at]) && !f.capital[at - 1] && isAsciiLetter(f.text[at - 1]);
}

// Whether the text before byte at is "anti", alone or with one separator after it.
bool afterAnti(const foldedName& f, std::size_t at) {
    std::string_view before(f.text.data(), at);
    if (!before.empty() && std::string_view(" -_.").find(before.back()) != std::string_view::npos) before.remove_suffix(1);
    if (!before.ends_with("anti")) return false;
    const std::size_t anti = before.size() - 4;
    return wordStartsAt(f, anti);
}

bool isXrayWord(std::string_view word) {
    return std::find(xrayWords.begin(), xrayWords.end(), word) != xrayWords.end();
}

// The probe's findings, each once.
class packFindings {
public:
    explicit packFindings(const emitFn& emit) : emit_(emit) {}
    void matchName(std::string_view name, bool xrayOnly) {
        for (std::string_view word : packWords(name, xrayOnly)) {
            std::string finding = std::string(word) + std::string(resourcePackSuffix);
            if (emitted_.insert(finding).second) emit_(finding);
        }
    }

private:
    const emitFn& emit_;
    std::set<std::string> emitted_;
};

void matchZipEntries(const std::string& path, packFindings& found) {
    const fileReader file(path);
    if (!file.open()) return;
    const byteSource src{file.size(), [&file](std::uint64_t offset, std::size_t count) { return file.read(offset, count); }};
    readZipDirectory(src, [&found](const zipEntry& entry) { found.matchName(entry.name, true); });
}

void matchPacksOf(const std::string& game, packFindings& found) {
    const std::string packs = joinPath({game, "resourcepacks"});
    for (const dirItem& item : listDir(packs)) {
        const std::string& name = item.name;
        found.matchName(name, false);
        const std::string pack = joinPath({packs, name});
        if (item.folder) {
            walkTree(pack, [&](const walkEntry& entry) {
                if (!entry.error && entry.path != pack) found.matchName(baseName(entry.path), true);
            });
        } else if (lowerText(name).ends_with(".zip")) {
            matchZipEntries(pack, found);
        }
    }
    if (const std::optional<std::string> options = readFileHead(joinPath({game, "options.txt"}), optionsTextLimit)) {
        for (const std::string& listed : optionsPackNames(*options)) found.matchName(listed, false);
    }
}

}  // namespace

std::vector<std::string_view> packWords(std::string_view name, bool xrayOnly) {
    const foldedName f = fold(name);
    std::vector<std::string_view> words;
    for (std::string_view row : cheatWords) {
        while (row.ends_with(' ')) row.remove_suffix(1);
        if (xrayOnly && !isXrayWord(row)) continue;
        if (std::find(words.begin(), words.end(), row) != words.end()) continue;
        for (std::size_t at = f.text.find(row); at != std::string::npos; at = f.text.find(row, at + 1)) {
            if (!wordStartsAt(f, at) || !wordStartsAt(f, at + row.size())) continue;
            if (isXrayWord(row) && afterAnti(f, at)) continue;
            words.push_back(row);
            break;
        }
    }
    return words;
}

std::vector<std::string> optionsPackNames(std::string_view optionsText) {
    std::vector<std::string> names;
    forEachLine(optionsText, [&names](std::string_view line) {
        const std::size_t colon = line.find(':');
        const std::string_view key = line.substr(0, colon);
        if (colon == std::string_view::npos || (key != "resourcePacks" && key != "incompatibleResourcePacks")) return;
        const std::string_view value = trimSpace(line.substr(colon + 1));
        const nlohmann::json list = nlohmann::json::parse(value.begin(), value.end(), nullptr, false);
        if (!list.is_array()) return;
        for (const nlohmann::json& item : list) {
            if (item.is_string()) names.push_back(item.get<std::string>());
        }
    });
    return names;
}

void scanResourcePacks(const scanFolders& user, const emitFn& emit, const std::vector<std::string>& gameFolders) {
    std::vector<std::string> games = installGameFolders(user);
    games.insert(games.end(), gameFolders.begin(), gameFolders.end());
    std::set<std::string> seen;
    packFindings found(emit);
    for (const std::string& game : games) {
        if (game.empty() || isRemote(game) || !seen.insert(cleanPath(game)).second) continue;
        matchPacksOf(game, found);
    }
}
