#include "atsmsd/EventHub.h"

#include <algorithm>
#include <chrono>

namespace atsms::smsd {

CEventHub::CEventHub(std::size_t maxWatchers, std::int64_t keepAliveMs)
    : m_nMaxWatchers(maxWatchers), m_llKeepAliveMs(keepAliveMs) {
    if (keepAliveMs > 0) {
        m_keepAlive = std::thread([this] { KeepAliveLoop(); });
    }
}

CEventHub::~CEventHub() {
    Close();
    if (m_keepAlive.joinable()) {
        m_keepAlive.join();
    }
}

void CEventHub::KeepAliveLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_closed.wait_for(lock, std::chrono::milliseconds(m_llKeepAliveMs),
                              [this] { return m_bClosed; })) {
        Give(Event{});
    }
}

void CEventHub::Publish(const std::string& type, const std::string& data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Event event;
    event.sequence = ++m_nSequence;
    event.type = type;
    event.data = data;
    Give(event);
}

void CEventHub::KeepAlive() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Give(Event{});
}

void CEventHub::Give(const Event& event) {
    m_watchers.erase(std::remove_if(m_watchers.begin(), m_watchers.end(),
                                    [&event](const Deliver& deliver) { return !deliver(event); }),
                     m_watchers.end());
}

bool CEventHub::Watch(Deliver deliver, const std::function<bool()>& begin) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosed || m_watchers.size() >= m_nMaxWatchers) {
        return false;
    }
    // Under the lock that every publisher takes: nothing comes between begin and the watch.
    if (begin && !begin()) {
        return false;
    }
    m_watchers.push_back(std::move(deliver));
    return true;
}

void CEventHub::Close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosed = true;
        m_watchers.clear();
    }
    m_closed.notify_all();
}

std::size_t CEventHub::GetWatcherCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_watchers.size();
}

bool CEventHub::HasRoom() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_bClosed && m_watchers.size() < m_nMaxWatchers;
}

}  // namespace atsms::smsd
