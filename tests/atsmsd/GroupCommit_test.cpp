#include "atsmsd/GroupCommit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace atsms::smsd {
namespace {

struct Job {
    int value = 0;
    bool written = false;
};

// While one batch is being written, every caller that comes waits; the next write takes them
// all at once (up to the limit), and each caller returns only once its job was written.
TEST(GroupCommit, CallersDuringAWriteShareTheNextOneAndReturnOnlyAfterIt) {
    CGroupCommit<Job> group(3);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::size_t> batches;
    std::atomic<int> returnedUnwritten{0};
    std::atomic<bool> writing{false};
    const auto write = [&](const std::vector<Job*>& batch) {
        batches.push_back(batch.size());
        if (batches.size() == 1) {
            writing = true;
            released.wait();
        }
        for (Job* job : batch) {
            job->written = true;
        }
    };
    std::vector<Job> jobs(5);
    std::vector<std::thread> callers;
    const auto submit = [&](Job& job) {
        group.Submit(job, write);
        if (!job.written) {
            ++returnedUnwritten;
        }
    };
    callers.emplace_back(submit, std::ref(jobs[0]));
    while (!writing) {
        std::this_thread::yield();
    }
    for (std::size_t i = 1; i < jobs.size(); ++i) {
        callers.emplace_back(submit, std::ref(jobs[i]));
    }
    while (group.GetWaiting() < jobs.size() - 1) {
        std::this_thread::yield();
    }
    release.set_value();
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(batches, (std::vector<std::size_t>{1, 3, 1}));
    EXPECT_EQ(returnedUnwritten, 0);
}

}  // namespace
}  // namespace atsms::smsd
