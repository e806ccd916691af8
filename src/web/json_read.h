// JSON reading for the bodies the program receives: the first JSON value only, keys matched to
// field names without regard to case (the last matching key wins), other keys ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct jsonTextField {
    std::string_view name;  // field name, compared case-insensitively (ASCII) with the object's keys
    std::string* value;     // filled with the string value
};

enum class jsonTypeRule {
    lenient,  // a value that is not a string leaves its field empty
    strict,   // null leaves the field empty; any other non-string value fails the whole decode
};

// Decodes the first JSON value of text, which must be an object, into the fields. Each byte that is
// not valid UTF-8 is read as U+FFFD. Returns false (fields untouched) when there is no well-formed
// first value, it is not an object, or (strict) a field's value has the wrong type.
bool readJsonFields(std::string_view text, const std::vector<jsonTextField>& fields, jsonTypeRule rule);

// Replaces each byte that is not part of valid UTF-8 by U+FFFD.
std::string sanitizeUtf8(std::string_view text);
