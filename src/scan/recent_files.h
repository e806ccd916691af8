// GTK's list of recently used files (recently-used.xbel): on Linux, the counterpart of the registry's
// lists of started programs and opened documents, read as a trace of past use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scan/match.h"
#include "sys/sys.h"

// The largest list that is read; a longer one is read up to this size.
inline constexpr std::size_t recentFilesLimit = 8 * 1024 * 1024;

// The last names of the local files that the list's bookmarks name: the "file://" href of each
// <bookmark> element, its XML entities and percent escapes decoded. Other schemes, and hrefs with a
// broken escape, give nothing.
std::vector<std::string> recentFileNames(std::string_view xbel);

// Matches each name of the recentFiles of every home of m.folders() in history mode; nothing
// without the file.
void scanRecentFiles(const machine& m, const emitFn& emit);
