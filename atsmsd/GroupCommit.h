// Group commit: callers that come while a batch is being written wait, and go together in the
// next batch, written by one of them. Many concurrent writes so share one transaction and one
// sync, and each caller still returns only once its own batch was written.
#ifndef ATSMS_SMSD_GROUP_COMMIT_H
#define ATSMS_SMSD_GROUP_COMMIT_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace atsms::smsd {

template <typename Job>
class CGroupCommit {
public:
    using Writer = std::function<void(const std::vector<Job*>& batch)>;

    explicit CGroupCommit(std::size_t maxBatch = 256) : m_nMaxBatch(maxBatch) {}

    // Writes job in a batch with those that came meanwhile, and returns after that batch's
    // write. One write runs at a time, on the thread of one of the batch's callers.
    void Submit(Job& job, const Writer& write) {
        Entry mine{&job};
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waiting.push_back(&mine);
        while (!mine.done) {
            if (m_bWriting) {
                m_condition.wait(lock);
                continue;
            }
            m_bWriting = true;
            const std::size_t count = std::min(m_waiting.size(), m_nMaxBatch);
            const auto end = m_waiting.begin() + static_cast<std::ptrdiff_t>(count);
            std::vector<Entry*> taken(m_waiting.begin(), end);
            m_waiting.erase(m_waiting.begin(), end);
            std::vector<Job*> batch;
            batch.reserve(count);
            for (Entry* entry : taken) {
                batch.push_back(entry->job);
            }
            lock.unlock();
            write(batch);
            lock.lock();
            for (Entry* entry : taken) {
                entry->done = true;
            }
            m_bWriting = false;
            m_condition.notify_all();
        }
    }

    // The callers waiting for the next batch.
    std::size_t GetWaiting() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_waiting.size();
    }

private:
    struct Entry {
        Job* job;
        bool done = false;
    };

    const std::size_t m_nMaxBatch;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<Entry*> m_waiting;
    bool m_bWriting = false;
};

}  // namespace atsms::smsd

#endif
