// The version reply: Min, Latest, URL and Message, keys without regard to case; null leaves a field
// empty and any other non-string value under one of the four keys fails the whole reply.
// Compared with nlohmann's DOM parser.
#include "json_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkFieldReader(text, {"Min", "Latest", "URL", "Message"}, jsonTypeRule::strict);
    return 0;
}
