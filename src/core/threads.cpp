#include "core/threads.h"

#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

bool startThread(const std::function<void()>& work) {
    try {
        std::thread(work).detach();
        return true;
    } catch (const std::system_error&) {
        return false;  // no thread to be had
    } catch (const std::bad_alloc&) {
        return false;  // no memory for the thread's copy of work
    }
}

void runJobs(std::size_t count, std::size_t tasks, const std::function<void(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) job(i);
    };
    std::vector<std::jthread> helpers;  // joined when this returns
    for (std::size_t t = 1; t < tasks && t < count; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    work();
}
