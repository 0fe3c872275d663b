// The news of the service for those who watch it live (the console's GET /v1/events): a
// message queued or changing state, a message received, a modem's status changed. The
// publishers (the store's writers, the modem board) never wait for a watcher: each watcher
// takes an event by queueing it (the HTTP server's stream does), and one that is gone (it
// left, or stopped reading and fell behind) says so and is dropped.
#ifndef ATSMS_SMSD_EVENT_HUB_H
#define ATSMS_SMSD_EVENT_HUB_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace atsms::smsd {

struct Event {
    std::uint64_t sequence = 0;  // from 1, in the order published; 0 for a keep-alive
    std::string type;            // "message", "inbox", "modem"; empty for a keep-alive
    std::string data;            // a JSON object
};

class CEventHub {
public:
    // Takes an event on the publisher's thread without waiting; false once its watcher is
    // gone, which drops it.
    using Deliver = std::function<bool(const Event&)>;

    // maxWatchers: the watchers at a time; keepAliveMs: how often every watcher is given a
    // keep-alive (0: only when KeepAlive is called), so that one that went away is noticed
    // while nothing happens.
    explicit CEventHub(std::size_t maxWatchers = 64, std::int64_t keepAliveMs = 0);
    ~CEventHub();
    CEventHub(const CEventHub&) = delete;
    CEventHub& operator=(const CEventHub&) = delete;

    void Publish(const std::string& type, const std::string& data);
    void KeepAlive();
    // A new watcher, given every event from now on; false when there are maxWatchers
    // already or the hub is closed. begin, when given, runs first, before any event can
    // reach the watcher (a stream's opening line); false from it leaves the watcher out.
    bool Watch(Deliver deliver, const std::function<bool()>& begin = nullptr);
    // Drops every watcher (at the service's stop) and refuses new ones.
    void Close();
    std::size_t GetWatcherCount() const;
    // Whether Watch would take one more now.
    bool HasRoom() const;

private:
    // Under the lock.
    void Give(const Event& event);
    void KeepAliveLoop();

    const std::size_t m_nMaxWatchers;
    const std::int64_t m_llKeepAliveMs;
    mutable std::mutex m_mutex;
    std::condition_variable m_closed;
    std::vector<Deliver> m_watchers;
    std::uint64_t m_nSequence = 0;
    bool m_bClosed = false;
    std::thread m_keepAlive;
};

}  // namespace atsms::smsd

#endif
