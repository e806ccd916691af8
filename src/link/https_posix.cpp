// The HTTPS client on Linux: each request runs in the helper process next to the program (see
// link/https_wire.h), which does the exchange with libcurl. This process stays free of the TLS
// stack and its libraries.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "link/https_wire.h"
#include "sys/proc_posix.h"

extern char** environ;

namespace {

std::string helperPath() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string path(self, static_cast<std::size_t>(n));
    path.erase(path.rfind('/') + 1);
    return path + httpsHelperName;
}

pid_t startHelper(const std::string& path, int channel, int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string parent = std::to_string(::getpid());
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = -1;
    error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void collect(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

httpsResponse sendHttps(const httpsRequest& request) { return sendHttpsThrough(helperPath(), helperGrace, request); }

httpsResponse sendHttpsThrough(const std::string& path, std::chrono::milliseconds grace, const httpsRequest& request) {
    httpsResponse out;
    const auto deadline = std::chrono::steady_clock::now() + request.limit + grace;

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        out.error = std::string("socketpair: ") + std::strerror(errno);
        return out;
    }
    uniqueFd mine(ends[0]), theirs(ends[1]);
    int error = 0;
    const pid_t pid = path.empty() ? -1 : startHelper(path, theirs.get(), error);
    theirs.reset();
    if (pid < 0) {
        out.error = (path.empty() ? std::string(httpsHelperName) : path) + ": " + std::strerror(error ? error : ENOENT);
        return out;
    }

    // The answer is bounded: the kept body plus a little for the fields and the error text.
    const std::size_t answerCap = request.bodyCap + 65536;
    std::string answer;
    bool headersSeen = false, complete = false, timedOut = false;
    if (sendAll(mine.get(), encodeRequest(request)) && ::shutdown(mine.get(), SHUT_WR) == 0) {
        char buffer[65536];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                break;
            }
            pollfd p{.fd = mine.get(), .events = POLLIN, .revents = 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) break;
            if (ready == 0) continue;  // the deadline is checked above
            const ssize_t n = ::recv(mine.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                complete = n == 0;
                break;
            }
            answer.append(buffer, static_cast<std::size_t>(n));
            if (!headersSeen && answer.front() == helperHeadersMark) {
                headersSeen = true;
                answer.erase(0, 1);
                if (request.onHeaders) request.onHeaders();
            }
            if (answer.size() > answerCap) break;
        }
    }
    if (!complete) ::kill(pid, SIGKILL);
    collect(pid);

    if (complete && decodeResponse(answer, out)) return out;
    out = {};
    out.error = timedOut ? "the HTTPS helper did not finish in time" : "the HTTPS helper ended without an answer";
    return out;
}
