// A signal between threads: "there is work" (a message queued, a message received) and
// "stop", with waits that end at either. Threads that wait elsewhere (a worker on its modem)
// add a listener, which Notify and Stop call.
#ifndef ATSMS_SMSD_WAKEUP_H
#define ATSMS_SMSD_WAKEUP_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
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
    // The listener is called on the notifying thread, and must not call back into this
    // object. The id removes it.
    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);

private:
    void CallListeners();

    mutable std::mutex m_mutex;
    std::mutex m_listenersMutex;
    std::map<int, std::function<void()>> m_listeners;
    int m_nNextListener = 1;
    std::condition_variable m_condition;
    bool m_bNotified = false;
    bool m_bStopping = false;
};

}  // namespace atsms::smsd

#endif
