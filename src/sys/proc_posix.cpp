#include "sys/proc_posix.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <memory>

#include "sys/paths.h"

namespace {
struct dirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
}  // namespace

std::optional<std::string> readProcFile(const std::string& path) {
    uniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::vector<pid_t> procIds() {
    std::vector<pid_t> ids;
    std::unique_ptr<DIR, dirCloser> dir(opendir("/proc"));
    if (!dir) return ids;
    while (const dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        if (*name == '\0') continue;
        pid_t pid = 0;
        bool digits = true;
        for (const char* c = name; *c; ++c) {
            if (*c < '0' || *c > '9') {
                digits = false;
                break;
            }
            pid = pid * 10 + (*c - '0');
        }
        if (digits && pid > 0) ids.push_back(pid);
    }
    return ids;
}

std::optional<pid_t> procParent(pid_t pid) {
    const std::optional<std::string> stat = readProcFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so look after the last ')'.
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos || close + 4 >= stat->size()) return std::nullopt;
    std::size_t pos = close + 2;                // the state letter
    pos = stat->find(' ', pos);
    if (pos == std::string::npos) return std::nullopt;
    pid_t parent = 0;
    for (++pos; pos < stat->size() && (*stat)[pos] >= '0' && (*stat)[pos] <= '9'; ++pos)
        parent = parent * 10 + ((*stat)[pos] - '0');
    return parent;
}

std::string procExeName(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid);
    char target[4096];
    const ssize_t n = ::readlink((dir + "/exe").c_str(), target, sizeof target);
    if (n > 0) {
        std::string path(target, static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        return posixBase(path);
    }
    // Kernel threads and other users' processes: the kernel's (shortened) name.
    std::optional<std::string> comm = readProcFile(dir + "/comm");
    if (!comm) return "";
    while (!comm->empty() && comm->back() == '\n') comm->pop_back();
    return *comm;
}

std::string procCmdline(pid_t pid) {
    std::optional<std::string> line = readProcFile("/proc/" + std::to_string(pid) + "/cmdline");
    if (!line) return "";
    while (!line->empty() && line->back() == '\0') line->pop_back();
    for (char& c : *line)
        if (c == '\0') c = ' ';
    return *line;
}
