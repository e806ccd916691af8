// The original names of deleted files: the Recycle Bin's "$I" records on Windows and the XDG trash's
// ".trashinfo" files on Linux, read so that a client renamed by the bin is still seen by its name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "scan/match.h"
#include "sys/sys.h"

// The largest "$I" record: the 28-byte header of version 2 and 32,767 UTF-16 units of path.
inline constexpr std::size_t recycleInfoLimit = 28 + 2 * 32767;
// The largest ".trashinfo" file that is read.
inline constexpr std::size_t trashInfoLimit = 64 * 1024;

// The original full path (UTF-8) recorded in the bytes of a "$I" file; nothing when they are not a
// well-formed record. Version 1: 8-byte version, 8-byte size, 8-byte deletion time, then 520 bytes
// (260 units) of NUL-padded UTF-16LE path, 544 bytes in all. Version 2: the same header, a 4-byte
// character count (the terminating NUL included), then that many UTF-16LE units, nothing after them.
std::optional<std::string> recycleInfoPath(std::string_view bytes);

// The percent-decoded "Path=" value of the "[Trash Info]" group of a ".trashinfo" file; nothing
// when the group or the key is missing, the value is empty or holds a broken "%" escape.
std::optional<std::string> trashInfoPath(std::string_view text);

// For each file under the Recycle Bin roots of every home that records a deleted file's original path (a "$I"
// file on Windows, a ".trashinfo" file in the trash's "info" folder on Linux), matches that path's
// last name in history mode. Unreadable and malformed records are skipped.
void scanRecycleNames(const machine& m, const emitFn& emit);

// The original path that the file at path records, read within its bound; nothing when the file is
// not such a record on this platform, or is malformed (recycle_windows.cpp / recycle_posix.cpp).
std::optional<std::string> recordedOriginalPath(const std::string& path);
// The last name of an original path by this platform's rules.
std::string originalBaseName(const std::string& path);
