// The Linux HTTPS exchange, run inside the helper process: libcurl, with its system CA store and a
// whole-exchange timeout.
#include <curl/curl.h>

#include <functional>
#include <memory>
#include <mutex>

#include "link/https_wire.h"

namespace {

struct easyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct slistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct transfer {
    const httpsRequest* request = nullptr;
    const std::function<void(int)>* onStatus = nullptr;
    CURL* easy = nullptr;
    bool headersIn = false;
    bool capReached = false;
    std::string body;
};

// Header lines arrive one by one; the empty line ends a block. Interim (1xx) blocks are skipped.
std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<transfer*>(user);
    const std::size_t n = size * count;
    const bool blankLine = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
    if (blankLine && !t->headersIn) {
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200) {
            t->headersIn = true;
            if (*t->onStatus) (*t->onStatus)(static_cast<int>(code));
        }
    }
    return n;
}

std::size_t onBodyBytes(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<transfer*>(user);
    const std::size_t n = size * count;
    const std::size_t room = t->request->bodyCap - t->body.size();
    if (n < room) {
        t->body.append(data, n);
        return n;
    }
    t->body.append(data, room);
    t->capReached = true;
    return 0;  // enough kept: ends the transfer (reported as a write error, which is ignored)
}

}  // namespace

httpsResponse sendWithCurl(const httpsRequest& request, const std::function<void(int status)>& headersIn) {
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    httpsResponse out;
    std::unique_ptr<CURL, easyDeleter> easy(curl_easy_init());
    if (!easy) {
        out.error = "curl_easy_init failed";
        return out;
    }
    CURL* c = easy.get();
    transfer t{.request = &request, .onStatus = &headersIn, .easy = c};
    char errorText[CURL_ERROR_SIZE] = {};

    std::unique_ptr<curl_slist, slistDeleter> headers;
    auto addHeader = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown) {
            headers.release();
            headers.reset(grown);
        }
    };
    for (const auto& [name, value] : request.headers) addHeader(name + ": " + value);
    // The body goes out at once instead of waiting for a "100 Continue" that servers rarely send.
    addHeader("Expect:");

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // libcurl may end a transfer a fraction of a millisecond before its timeout; the limit is only
    // ever meant to fire once it has been exceeded.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limit.count()) + 1);
    curl_easy_setopt(c, CURLOPT_USERAGENT, linkUserAgent);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBodyBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    if (!request.extraCaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.extraCaFile.c_str());
    if (request.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    } else if (request.method != "GET") {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        }
    }

    const CURLcode result = curl_easy_perform(c);
    if (t.headersIn) {
        long code = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
        out.answered = true;
        out.status = static_cast<int>(code);
        out.body = std::move(t.body);
        return out;
    }
    out.error = errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(result));
    if (result == CURLE_OK) out.error = "the server sent no answer";
    return out;
}
