#include "core/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

// Every job runs once, whatever the number of tasks (none, fewer or more than the jobs).
TEST(RunJobs, EveryJobRunsOnce) {
    for (const std::size_t tasks : {0u, 1u, 3u, 64u}) {
        std::vector<std::atomic<int>> runs(200);
        runJobs(runs.size(), tasks, [&](std::size_t i) { runs[i].fetch_add(1); });
        for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "job " << i << ", tasks " << tasks;
    }
    bool ran = false;
    runJobs(0, 4, [&](std::size_t) { ran = true; });
    EXPECT_FALSE(ran);
}

// The jobs run side by side: two jobs that each wait for the other both end.
TEST(RunJobs, JobsRunSideBySide) {
    std::mutex mu;
    std::condition_variable changed;
    int arrived = 0;
    runJobs(2, 2, [&](std::size_t) {
        std::unique_lock lock(mu);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [&] { return arrived == 2; });
    });
    EXPECT_EQ(arrived, 2);
}
