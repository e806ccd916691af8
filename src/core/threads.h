// Starting work on a thread of its own. The system may refuse a thread (its thread or memory limit):
// the refusal is a result here, never an exception, and the starter is a parameter wherever a
// caller has a fallback, so that tests can refuse threads on demand.
#pragma once

#include <cstddef>
#include <functional>

// Starts work on a detached thread of its own; true when the thread runs it. A thread the system
// refuses is false, and work (a copy of it) is not run.
bool startThread(const std::function<void()>& work);

// What callers take in place of startThread.
using threadStarter = std::function<bool(const std::function<void()>& work)>;

// Runs job(0) to job(count - 1), each once, on up to tasks threads, the caller's among them: each
// thread takes the next job that no thread has taken yet. Returns when every job has ended. A
// thread that the system refuses leaves its share to the others (at worst all to the caller).
void runJobs(std::size_t count, std::size_t tasks, const std::function<void(std::size_t)>& job);
