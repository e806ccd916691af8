// The JSON writer: any bytes in, output that nlohmann parses back to the input with each invalid
// byte as U+FFFD; "<", ">", "&", U+2028, U+2029 and control characters never appear raw; objects
// are compact with their keys in ascending byte order.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "web/json_write.h"

namespace {

void checkString(const std::string& input) {
    std::string out;
    writeJsonString(out, input);
    fuzzCheck(refValidUtf8(out), "writer output is not valid UTF-8");
    for (const char c : out) {
        const auto b = static_cast<unsigned char>(c);
        fuzzCheck(b >= 0x20 && c != '<' && c != '>' && c != '&', "a character that must be escaped is written raw");
    }
    fuzzCheck(out.find("\xE2\x80\xA8") == std::string::npos && out.find("\xE2\x80\xA9") == std::string::npos,
              "U+2028 or U+2029 written raw");
    const nlohmann::json back = nlohmann::json::parse(out, nullptr, false);
    fuzzCheck(!back.is_discarded() && back.is_string(), "writer output does not parse as a JSON string");
    fuzzCheck(back.get<std::string>() == refSanitize(input), "string does not read back as the input");
}

// No white space between tokens: outside string literals only structural bytes and literals.
bool compact(const std::string& text) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            return false;
        }
    }
    return true;
}

struct field {
    std::string key;
    nlohmann::json expected;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    checkString(in.ConsumeRandomLengthString(256));

    jsonObject object;
    std::vector<field> fields;
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int n = 0; n < count && in.remaining_bytes() > 0; ++n) {
        std::string key = in.ConsumeRandomLengthString(16);
        if (std::any_of(fields.begin(), fields.end(), [&](const field& f) { return f.key == key; })) continue;
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0: {
            const std::string v = in.ConsumeRandomLengthString(64);
            object.add(key, v);
            fields.push_back({key, refSanitize(v)});
            break;
        }
        case 1: {
            const bool v = in.ConsumeBool();
            object.add(key, v);
            fields.push_back({key, v});
            break;
        }
        case 2: {
            const auto v = in.ConsumeIntegral<std::int64_t>();
            object.add(key, v);
            fields.push_back({key, v});
            break;
        }
        case 3: {
            std::vector<std::string> v;
            nlohmann::json arr = nlohmann::json::array();
            for (int k = in.ConsumeIntegralInRange(0, 3); k > 0; --k) {
                v.push_back(in.ConsumeRandomLengthString(32));
                arr.push_back(refSanitize(v.back()));
            }
            object.add(key, v);
            fields.push_back({key, arr});
            break;
        }
        default:
            object.add(key, std::optional<std::vector<std::string>>{});
            fields.push_back({key, nullptr});
        }
    }
    const std::string text = object.text();
    fuzzCheck(compact(text), "object output is not compact");
    fuzzCheck(refValidUtf8(text), "object output is not valid UTF-8");

    std::stable_sort(fields.begin(), fields.end(), [](const field& a, const field& b) { return a.key < b.key; });
    std::vector<std::string> keys;
    std::vector<nlohmann::json> values;
    auto cb = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using ev = nlohmann::json::parse_event_t;
        if (depth == 1 && event == ev::key) keys.push_back(parsed.get<std::string>());
        if (depth == 1 && (event == ev::value || event == ev::array_end)) values.push_back(parsed);
        return true;
    };
    const nlohmann::json back = nlohmann::json::parse(text, cb, false);
    fuzzCheck(!back.is_discarded() && back.is_object(), "object output does not parse");
    fuzzCheck(keys.size() == fields.size() && values.size() == fields.size(), "object has the wrong members");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        fuzzCheck(keys[i] == refSanitize(fields[i].key), "keys are not in ascending byte order");
        fuzzCheck(values[i] == fields[i].expected, "a value does not read back");
    }
    return 0;
}
