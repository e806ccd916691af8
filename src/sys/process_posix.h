// POSIX process starts shared by run, startProcess and the browser code.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts a tool (looked up on PATH unless it holds a "/") with standard input from /dev/null and
// both output streams on outputFd (/dev/null when it is -1). Returns the pid, or -1 with error set
// to the errno value.
pid_t spawnTool(const std::string& tool, const std::vector<std::string>& args, int outputFd, int& error);

// Collects a child's exit status on a task of its own, so that it never stays a zombie.
void reapLater(pid_t pid);
