// POSIX process starts shared by run, startProcess and the browser code.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A child's standard streams: a descriptor of this process, -1 for /dev/null, or keepStream to
// share this process's own.
inline constexpr int keepStream = -2;
struct spawnStreams {
    int in = -1;
    int out = -1;
    int err = -1;
};

// Starts a program (looked up on PATH unless it holds a "/") with the given streams and no other
// descriptor of this process, no blocked signals and the default SIGPIPE. Returns the pid, or -1
// with error set to the errno value.
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args, const spawnStreams& streams,
                   int& error);

// Starts a tool (looked up on PATH unless it holds a "/") with standard input from /dev/null and
// both output streams on outputFd (/dev/null when it is -1). Returns the pid, or -1 with error set
// to the errno value.
pid_t spawnTool(const std::string& tool, const std::vector<std::string>& args, int outputFd, int& error);

// Collects a child's exit status on a task of its own, so that it never stays a zombie.
void reapLater(pid_t pid);
