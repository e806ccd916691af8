// The injected module check: libraries loaded into the game process from odd places (temporary
// folders, Downloads, the desktop, a roaming folder other than the game's).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/sys.h"

// Fragments of graphics, sound, Java-runtime and system-runtime library names: never noted.
extern const std::array<std::string_view, 47> safeLibs;

// One note per suspicious module, in module order: "enjekte dll: NAME" when the name holds a
// cheat or macro keyword, else "? dll: NAME  (PATH)". Absent when nothing was noted.
std::optional<std::vector<std::string>> injectedDLLs(const machine& m, std::uint32_t pid);
// The same notes for a module list already read.
std::optional<std::vector<std::string>> injectedNotes(const std::vector<std::string>& modulePaths);

// The folders whose shared libraries the Linux rule never notes: the system's library folders
// (also Nix's and Guix's stores and a Flatpak's own /app/lib).
extern const std::array<std::string_view, 13> systemLibraryFolders;
// Libraries that overlays and tuning tools preload into games (GameMode, MangoHud, …): not noted
// when preloaded from a system library folder.
extern const std::array<std::string_view, 6> knownPreloads;

// The same two note forms by the Linux edition's rule. A shared library (a name ending in ".so" or
// holding ".so.") mapped into the game is noted when it lies outside the system library folders and
// outside every folder of ownFolders (the Java runtime's own, the game's natives), unless its name
// holds a safeLibs fragment. Every library of preload (LD_PRELOAD: names or paths separated by
// spaces or colons; a bare name stands for the mapped library of that name) is noted too, unless
// it is a knownPreloads library in a system folder. A mapping whose file is gone (" (deleted)") is
// judged and noted by the path it had; one mapped from memory ("/memfd:NAME") lies in no folder.
// Each library once, in mapped order, then the preloaded ones not mapped.
std::optional<std::vector<std::string>> libraryNotes(const std::vector<std::string>& mapped, std::string_view preload,
                                                     const std::vector<std::string>& ownFolders);
