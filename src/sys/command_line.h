// The Windows command-line convention (what the C runtime and CommandLineToArgvW parse back into
// the same arguments). Pure text functions, compiled and tested on both builds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One argument as it appears on a command line: "" when empty; enclosed in double quotes when it
// holds a space or a tab; a double quote gets a backslash and the backslashes before it are doubled;
// in an enclosed argument the backslashes at its end are doubled too. Everything else is unchanged.
std::string quoteWindowsArg(std::string_view arg);
// The tool name as the caller gave it, then each argument, separated by single spaces.
std::string windowsCommandLine(std::string_view tool, const std::vector<std::string>& args);
