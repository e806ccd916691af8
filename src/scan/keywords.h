// The fixed keyword tables, in table order. Compiled in, never changed, read without a lock.
#pragma once

#include <array>
#include <string_view>

extern const std::array<std::string_view, 61> cheatWords;
extern const std::array<std::string_view, 35> pureClients;
extern const std::array<std::string_view, 5> macroWords;
