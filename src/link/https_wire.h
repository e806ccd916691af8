// The exchange between the Linux program and its HTTPS helper process. The program keeps no TLS
// stack of its own: each request runs in a short-lived helper that loads libcurl, so the program
// stays small while it idles. The request goes to the helper's standard input; the helper answers
// on its standard output with `helperHeadersMark` once the answer's headers are in, then one
// encoded response.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "link/https.h"

inline constexpr char helperHeadersMark = 'H';
inline constexpr char helperResponseMark = 'R';

// The request without its onHeaders callback, which stays with the caller.
std::string encodeRequest(const httpsRequest& request);
bool decodeRequest(std::string_view bytes, httpsRequest& request);

// The response, starting with `helperResponseMark`.
std::string encodeResponse(const httpsResponse& response);
bool decodeResponse(std::string_view bytes, httpsResponse& response);

// The libcurl exchange itself, run inside the helper.
httpsResponse sendWithCurl(const httpsRequest& request);

// The helper's file name; it is looked for next to the running program.
inline constexpr const char* httpsHelperName = "velmora-tarsk-https";

// The helper enforces the request's limit itself; the program gives up on it this much later.
inline constexpr std::chrono::milliseconds helperGrace{3000};

// sendHttps with a given helper program and grace (Linux; tests pass their own).
httpsResponse sendHttpsThrough(const std::string& helper, std::chrono::milliseconds grace, const httpsRequest& request);
