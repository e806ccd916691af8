// The HTTPS helper of the Linux program: reads one encoded request on standard input, runs it with
// libcurl and writes the headers mark and the encoded response on standard output. Its only
// argument is the pid of the program that started it; it ends with that program.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/https_wire.h"

namespace {

bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool readAll(std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // Killed when the program ends, even if that happened before this line.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(::getppid()) != argv[1]) return 2;

    std::string input;
    httpsRequest request;
    if (!readAll(input) || !decodeRequest(input, request)) return 2;
    const httpsResponse response = sendWithCurl(request, [](int status) { writeAll(encodeHeadersMark(status)); });
    return writeAll(encodeResponse(response)) ? 0 : 1;
}
