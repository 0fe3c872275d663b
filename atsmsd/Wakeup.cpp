#include "atsmsd/Wakeup.h"

#include <chrono>

namespace atsms::smsd {

void CWakeup::Notify() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bNotified = true;
    }
    m_condition.notify_all();
}

void CWakeup::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_condition.notify_all();
}

bool CWakeup::IsStopping() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bStopping;
}

bool CWakeup::Wait(std::int64_t ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0),
                         [this] { return m_bNotified || m_bStopping; });
    const bool notified = m_bNotified;
    m_bNotified = false;
    return notified;
}

}  // namespace atsms::smsd
