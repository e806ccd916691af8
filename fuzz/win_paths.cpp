// Path cleaning and joining by Windows rules (and POSIX rules): no crash, cleaning is idempotent,
// a joined path is already clean, and a clean path has no "/" nor "." elements and no doubled
// separator after its volume.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_support.h"
#include "sys/paths.h"

namespace {

void checkWinClean(const std::string& clean) {
    fuzzCheck(winClean(clean) == clean, "winClean is not idempotent");
    fuzzCheck(clean.find('/') == std::string::npos, "a clean Windows path holds '/'");
    // Past a UNC prefix ("\\host\share") no separator is doubled.
    const std::size_t from = clean.rfind("\\\\");
    fuzzCheck(from == std::string::npos || from == 0, "a clean Windows path holds a doubled separator");
    // (A share named "." after "\\host\" belongs to the volume.)
    // A relative path that begins with a drive-like element keeps its ".\" in front.
    const std::string_view body = clean.starts_with(".\\") && clean.size() > 3 && clean[3] == ':'
                                      ? std::string_view(clean).substr(2)
                                      : std::string_view(clean);
    if (body != "." && !body.ends_with(":.") && !body.starts_with("\\\\"))
        for (const std::string_view part : splitBytes(body, '\\'))
            fuzzCheck(part != ".", "a clean Windows path holds a '.' element");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string a = in.ConsumeRandomLengthString(128);
    const std::string b = in.ConsumeRandomLengthString(64);
    const std::string c = in.ConsumeRemainingBytesAsString();

    checkWinClean(winClean(a));
    const std::string joined = winJoin({a, b, c});
    if (!joined.empty()) checkWinClean(joined);
    fuzzCheck(winJoin({a}) == (a.empty() ? "" : winClean(a)), "winJoin of one element is not its clean form");
    (void)winBase(a);
    (void)winBase(joined);

    const std::string p = posixClean(a);
    fuzzCheck(posixClean(p) == p, "posixClean is not idempotent");
    const std::string pj = posixJoin({a, b, c});
    fuzzCheck(pj.empty() || posixClean(pj) == pj, "a POSIX join is not clean");
    (void)posixBase(a);
    return 0;
}
