// The news of the service for those who watch it live (the console's GET /v1/events): a
// message queued or changing state, a message received, a modem's status changed. The
// publishers (the store's writers, the modem board) never wait for a watcher: each watcher has
// a bounded backlog, and one that falls behind by more is cut off (it reconnects and reloads).
#ifndef ATSMS_SMSD_EVENT_HUB_H
#define ATSMS_SMSD_EVENT_HUB_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace atsms::smsd {

struct Event {
    std::uint64_t sequence = 0;  // from 1, in the order published
    std::string type;            // "message", "inbox", "modem"
    std::string data;            // a JSON object
};

class CEventHub;

// One watcher's backlog, from the moment it subscribed.
class CEventSubscription {
public:
    // Waits up to ms for events and takes every one waiting. False once the subscription is
    // over: the hub closed, or the watcher fell behind (IsOverrun).
    bool Next(std::int64_t ms, std::vector<Event>& events);
    bool IsOverrun() const;
    ~CEventSubscription();
    CEventSubscription(const CEventSubscription&) = delete;
    CEventSubscription& operator=(const CEventSubscription&) = delete;

private:
    friend class CEventHub;
    CEventSubscription(CEventHub& hub, std::size_t capacity) : m_hub(hub), m_nCapacity(capacity) {}
    void Push(const Event& event);
    void End();

    CEventHub& m_hub;
    const std::size_t m_nCapacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<Event> m_backlog;
    bool m_bOverrun = false;
    bool m_bEnded = false;
};

class CEventHub {
public:
    // capacity: the events a watcher may have waiting; maxWatchers: the watchers at a time.
    explicit CEventHub(std::size_t capacity = 512, std::size_t maxWatchers = 16)
        : m_nCapacity(capacity), m_nMaxWatchers(maxWatchers) {}
    ~CEventHub();
    CEventHub(const CEventHub&) = delete;
    CEventHub& operator=(const CEventHub&) = delete;

    void Publish(const std::string& type, const std::string& data);
    // A new watcher, or null when there are maxWatchers already or the hub is closed.
    std::unique_ptr<CEventSubscription> Subscribe();
    // Ends every subscription (at the service's stop) and refuses new ones.
    void Close();
    std::size_t GetWatcherCount() const;

private:
    friend class CEventSubscription;
    void Unsubscribe(CEventSubscription* subscription);

    const std::size_t m_nCapacity;
    const std::size_t m_nMaxWatchers;
    mutable std::mutex m_mutex;
    std::vector<CEventSubscription*> m_subscriptions;
    std::uint64_t m_nSequence = 0;
    bool m_bClosed = false;
};

}  // namespace atsms::smsd

#endif
