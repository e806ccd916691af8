// Encoding of the helper exchange: every field is a netstring ("<length>:<bytes>,"), so bodies
// and headers travel byte for byte, NUL bytes included.
#include "link/https_wire.h"

#include <charconv>
#include <cstdint>

namespace {

void putField(std::string& out, std::string_view field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += ',';
}

void putNumber(std::string& out, std::uint64_t n) { putField(out, std::to_string(n)); }

// Reads fields off the front of a byte string; any malformed field fails the whole decode.
struct fieldReader {
    std::string_view rest;
    bool ok = true;

    std::string_view field() {
        const std::size_t colon = rest.find(':');
        std::size_t length = 0;
        if (!ok || colon == std::string_view::npos || colon == 0 || colon > 19) return fail();
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + colon, length);
        if (error != std::errc() || end != rest.data() + colon) return fail();
        if (rest.size() - colon - 1 < length + 1 || rest[colon + 1 + length] != ',') return fail();
        const std::string_view value = rest.substr(colon + 1, length);
        rest.remove_prefix(colon + 2 + length);
        return value;
    }
    std::uint64_t number() {
        const std::string_view text = field();
        std::uint64_t n = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (!ok || text.empty() || error != std::errc() || end != text.data() + text.size()) fail();
        return n;
    }
    std::string_view fail() {
        ok = false;
        return {};
    }
};

}  // namespace

std::string encodeRequest(const httpsRequest& request) {
    std::string out;
    putField(out, request.method);
    putField(out, request.url);
    putNumber(out, static_cast<std::uint64_t>(request.limit.count()));
    putNumber(out, request.bodyCap);
    putField(out, request.extraCaFile);
    putField(out, request.body);
    putNumber(out, request.headers.size());
    for (const auto& [name, value] : request.headers) {
        putField(out, name);
        putField(out, value);
    }
    return out;
}

bool decodeRequest(std::string_view bytes, httpsRequest& request) {
    fieldReader in{bytes};
    httpsRequest r;
    r.method = in.field();
    r.url = in.field();
    r.limit = std::chrono::milliseconds(in.number());
    r.bodyCap = in.number();
    r.extraCaFile = in.field();
    r.body = in.field();
    const std::uint64_t count = in.number();
    for (std::uint64_t i = 0; in.ok && i < count; ++i) {
        std::string name(in.field());
        std::string value(in.field());
        r.headers.emplace_back(std::move(name), std::move(value));
    }
    if (!in.ok || !in.rest.empty()) return false;
    request = std::move(r);
    return true;
}

std::string encodeHeadersMark(int status) {
    std::string out(1, helperHeadersMark);
    putNumber(out, static_cast<std::uint64_t>(status < 0 ? 0 : status));
    return out;
}

std::size_t readHeadersMark(std::string_view bytes, int& status) {
    // The longest mark: "H3:999,".
    constexpr std::size_t longest = 7;
    if (bytes.empty()) return 0;
    if (bytes.front() != helperHeadersMark) return badMark;
    fieldReader in{bytes.substr(1)};
    const std::uint64_t n = in.number();
    if (!in.ok) return bytes.size() < longest ? 0 : badMark;
    if (n > 999) return badMark;
    status = static_cast<int>(n);
    return bytes.size() - in.rest.size();
}

std::string encodeResponse(const httpsResponse& response) {
    std::string out(1, helperResponseMark);
    putNumber(out, response.answered ? 1 : 0);
    putNumber(out, static_cast<std::uint64_t>(response.status < 0 ? 0 : response.status));
    putField(out, response.body);
    putField(out, response.error);
    return out;
}

bool decodeResponse(std::string_view bytes, httpsResponse& response) {
    if (bytes.empty() || bytes.front() != helperResponseMark) return false;
    fieldReader in{bytes.substr(1)};
    httpsResponse r;
    const std::uint64_t answered = in.number();
    const std::uint64_t status = in.number();
    r.body = in.field();
    r.error = in.field();
    if (!in.ok || !in.rest.empty() || answered > 1 || status > 999) return false;
    r.answered = answered == 1;
    r.status = static_cast<int>(status);
    response = std::move(r);
    return true;
}
