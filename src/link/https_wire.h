// The exchange between the Linux program and its HTTPS helper process. The program keeps no TLS
// stack of its own: each request runs in a short-lived helper that loads libcurl, so the program
// stays small while it idles. The request goes to the helper's standard input; the helper answers
// on its standard output with the headers mark (`helperHeadersMark` and the status) once the
// answer's headers are in, then one encoded response.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "link/https.h"

inline constexpr char helperHeadersMark = 'H';
inline constexpr char helperResponseMark = 'R';

// The request without its onHeaders callback, which stays with the caller.
std::string encodeRequest(const httpsRequest& request);
bool decodeRequest(std::string_view bytes, httpsRequest& request);

// The headers mark: `helperHeadersMark` and the answer's status. Reading it off the front of the
// bytes gives its length, 0 while it is still incomplete, or `badMark`.
std::string encodeHeadersMark(int status);
inline constexpr std::size_t badMark = static_cast<std::size_t>(-1);
std::size_t readHeadersMark(std::string_view bytes, int& status);

// The response, starting with `helperResponseMark`.
std::string encodeResponse(const httpsResponse& response);
bool decodeResponse(std::string_view bytes, httpsResponse& response);

// The libcurl exchange itself, run inside the helper; headersIn gets the status once the final
// answer's headers are in (the request's own onHeaders is not used).
httpsResponse sendWithCurl(const httpsRequest& request, const std::function<void(int status)>& headersIn);

// The helper's file name; it is looked for next to the running program.
inline constexpr const char* httpsHelperName = "velmora-tarsk-https";

// The helper enforces the request's limit itself; the program gives up on it this much later.
inline constexpr std::chrono::milliseconds helperGrace{3000};

// sendHttps with a given helper program and grace (Linux; tests pass their own).
httpsResponse sendHttpsThrough(const std::string& helper, std::chrono::milliseconds grace, const httpsRequest& request);
