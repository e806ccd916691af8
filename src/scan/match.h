// The one keyword matcher: lower-cases a text and reports every keyword it contains as a finding.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Receives one finding text; called synchronously inside match.
using emitFn = std::function<void(const std::string&)>;

// The suffix of a finding from a trace of past use.
inline constexpr std::string_view historySuffix = " (geçmişte çalıştırılmış)";

// Reports every cheat keyword (table order), then every macro keyword, contained in the lower-cased
// text. history: a trace of past use, where only client names count (with the history suffix).
// Searches all keywords in one pass over the text.
void match(std::string_view text, const emitFn& emit, bool history);

// The same findings in the same order, by one plain substring search per keyword. Kept as the
// reference that the one-pass matcher is checked and measured against.
void matchReference(std::string_view text, const emitFn& emit, bool history);

// Whether a keyword is one of the client names.
bool isPureClient(std::string_view keyword);
