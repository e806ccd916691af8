// The history that Windows keeps for the user in the registry, read from what "reg query KEY /s"
// prints: the files and folders opened in Explorer (RecentDocs), the programs and shortcuts started
// from it (UserAssist) and the programs that the Program Compatibility Assistant saw start (its
// Store). Each gives names to match as traces of past use.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Explorer's recently opened items, with a subkey for each extension and one for folders. Each
// value named by a number is REG_BINARY whose data begins with the item's name in UTF-16LE, ended
// by a NUL unit; the shell item of its shortcut follows (vortexforensic.com, "RecentDocs"; the
// RegistryPlugin.RecentDocs reader shown on csharp.hotexamples.com takes the name up to the first
// NUL unit).
inline constexpr std::string_view recentDocsKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RecentDocs";
// The programs and shortcuts started from Explorer: under each {GUID}\Count subkey, value names are
// the programs' paths (a known folder's GUID may stand for the folder) or application ids,
// ROT13-encoded (winreg-kb.readthedocs.io, "User Assist key"; artefacts.help, "UserAssist").
inline constexpr std::string_view userAssistKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist";
// The Program Compatibility Assistant's list of the programs that ran: each value name is the full
// path of one (journeyintoir.blogspot.com, "Revealing Program Compatibility Assistant HKCU
// AppCompatFlags Registry Keys", 2013: the Store key from Windows 8 on).
inline constexpr std::string_view compatStoreKey =
    "HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Store";

// The longest name read from a RecentDocs value, in UTF-16 units (the longest path Windows has).
inline constexpr std::size_t recentDocNameLimit = 32767;

// One value of a listing whose data has no white space: the key it lies in (as its header line
// names it), its name, and its data as printed.
struct regValue {
    std::string key;
    std::string name;
    std::string data;
};

// The values of type REG_BINARY, REG_DWORD or REG_QWORD in a listing, in order. reg prints a key's
// full name on a line of its own and each value on a line of its own: four spaces, the name, four
// spaces, the type, four spaces and the data (nothing after the type when there is no data). Since
// these types' data never holds white space, the last type on a line ends its name, whatever the
// name holds; a line whose data does not fit its type is left out.
std::vector<regValue> regValues(std::string_view listing);

// The name at the start of a RecentDocs value's data (the hex digits that reg prints): UTF-16LE up
// to the first NUL unit, as UTF-8 (an unpaired surrogate becomes U+FFFD); what follows the NUL unit
// is not read. Nothing when a digit up to there is not hex, when no whole NUL unit ends the name
// within recentDocNameLimit units, or for an empty name.
std::optional<std::string> recentDocName(std::string_view hex);

// ROT13 of the ASCII letters; every other byte as it is.
std::string rot13(std::string_view text);

// What each listing gives to match: the names of the RecentDocs values named by a number; the
// decoded value names under UserAssist's Count subkeys (a program's path, its Program Files folder
// possibly named by its known-folder id; a shortcut's name; a session counter); the Store's value
// names (programs' paths).
std::vector<std::string> recentDocNames(std::string_view listing);
std::vector<std::string> userAssistPaths(std::string_view listing);
std::vector<std::string> compatStorePaths(std::string_view listing);

// The paths that a path of UserAssist stands for: one in each of programFiles where it begins with
// the known-folder id of Program Files (64-bit or 32-bit programs), else the path itself.
std::vector<std::string> programFilesForms(std::string_view path, const std::vector<std::string>& programFiles);
