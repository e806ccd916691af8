// The staff page's files (index.html, staff.css, staff.js, logo.webp), compiled into the panel.
#pragma once

#include <optional>
#include <string_view>

// The bytes of a compiled-in file, or nothing when there is no file of that name.
std::optional<std::string_view> panelFile(std::string_view name);
