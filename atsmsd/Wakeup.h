// A signal between threads: "there is work" (a message queued, a message received) and
// "stop", with waits that end at either.
#ifndef ATSMS_SMSD_WAKEUP_H
#define ATSMS_SMSD_WAKEUP_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace atsms::smsd {

class CWakeup {
public:
    void Notify();
    void Stop();
    bool IsStopping() const;
    // Waits up to ms for Notify or Stop (one that came since the last wait counts); true
    // when notified.
    bool Wait(std::int64_t ms);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_bNotified = false;
    bool m_bStopping = false;
};

}  // namespace atsms::smsd

#endif
