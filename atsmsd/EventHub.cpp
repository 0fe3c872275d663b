#include "atsmsd/EventHub.h"

#include <algorithm>
#include <chrono>

namespace atsms::smsd {

bool CEventSubscription::Next(std::int64_t ms, std::vector<Event>& events) {
    events.clear();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_condition.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0),
                         [this] { return !m_backlog.empty() || m_bEnded || m_bOverrun; });
    if (m_bEnded || m_bOverrun) {
        return false;
    }
    events.assign(m_backlog.begin(), m_backlog.end());
    m_backlog.clear();
    return true;
}

bool CEventSubscription::IsOverrun() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bOverrun;
}

CEventSubscription::~CEventSubscription() {
    m_hub.Unsubscribe(this);
}

void CEventSubscription::Push(const Event& event) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bOverrun || m_bEnded) {
            return;
        }
        if (m_backlog.size() >= m_nCapacity) {
            // Its events are dropped rather than kept without bound; the watcher learns it
            // missed some when its subscription ends.
            m_bOverrun = true;
            m_backlog.clear();
        } else {
            m_backlog.push_back(event);
        }
    }
    m_condition.notify_all();
}

void CEventSubscription::End() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnded = true;
    }
    m_condition.notify_all();
}

CEventHub::~CEventHub() {
    Close();
}

void CEventHub::Publish(const std::string& type, const std::string& data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Event event;
    event.sequence = ++m_nSequence;
    event.type = type;
    event.data = data;
    for (CEventSubscription* subscription : m_subscriptions) {
        subscription->Push(event);
    }
}

std::unique_ptr<CEventSubscription> CEventHub::Subscribe() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosed || m_subscriptions.size() >= m_nMaxWatchers) {
        return nullptr;
    }
    std::unique_ptr<CEventSubscription> subscription(new CEventSubscription(*this, m_nCapacity));
    m_subscriptions.push_back(subscription.get());
    return subscription;
}

void CEventHub::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosed = true;
    for (CEventSubscription* subscription : m_subscriptions) {
        subscription->End();
    }
}

std::size_t CEventHub::GetWatcherCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_subscriptions.size();
}

void CEventHub::Unsubscribe(CEventSubscription* subscription) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscriptions.erase(std::remove(m_subscriptions.begin(), m_subscriptions.end(), subscription),
                          m_subscriptions.end());
}

}  // namespace atsms::smsd
