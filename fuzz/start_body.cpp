// The "/start" body: the first JSON value decoded into Name and Code, keys without regard to case,
// values that are not strings leaving their field empty. Compared with nlohmann's DOM parser.
#include "json_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkFieldReader(text, {"Name", "Code"}, jsonTypeRule::lenient);
    return 0;
}
