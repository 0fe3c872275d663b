#include "atsmsd/Wakeup.h"

#include <chrono>

namespace atsms::smsd {

void CWakeup::Notify() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bNotified = true;
    }
    m_condition.notify_all();
    CallListeners();
}

void CWakeup::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_condition.notify_all();
    CallListeners();
}

int CWakeup::AddListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    const int id = m_nNextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void CWakeup::RemoveListener(int id) {
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    m_listeners.erase(id);
}

// Under the lock, so that a listener removed is never called after RemoveListener returned.
void CWakeup::CallListeners() {
    std::lock_guard<std::mutex> lock(m_listenersMutex);
    for (const auto& entry : m_listeners) {
        entry.second();
    }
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
