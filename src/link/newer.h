// Dotted version comparison: "2.10" is newer than "2.9", missing parts count as 0.
#pragma once

#include <cstdint>
#include <string_view>

// True when version a is newer than version b. Each dot-separated part is compared by the integer
// that scanVersionPart reads at its start.
bool newer(std::string_view a, std::string_view b);

// The integer at the start of one version part: leading white space, an optional sign, a base
// prefix (0x, 0b, 0o, or a leading 0 for octal), digits with single underscores between them; the
// rest of the part is ignored. 0 when no number can be read, the underscores are misplaced or the
// value does not fit in a signed 64-bit integer.
std::int64_t scanVersionPart(std::string_view part);
