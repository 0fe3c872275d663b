// One watcher's GET /v1/events as Server-Sent Events text: each event as "id", "event" and
// "data" lines, and a comment line when nothing happened for a while, so that the connection
// is seen to live (and a watcher that went away is noticed at the next write).
#ifndef ATSMS_SMSD_EVENT_STREAM_H
#define ATSMS_SMSD_EVENT_STREAM_H

#include <cstdint>
#include <memory>
#include <string>

#include "atsmsd/EventHub.h"

namespace atsms::smsd {

// "id: 7\nevent: message\ndata: {...}\n\n".
std::string FormatEvent(const Event& event);

class CEventStream {
public:
    explicit CEventStream(std::unique_ptr<CEventSubscription> subscription)
        : m_pSubscription(std::move(subscription)) {}

    // The text to write next, after up to waitMs: the first call gives the opening comment
    // at once, later ones the events that came or a keep-alive comment. False when the
    // stream is over (the service stops, or the watcher fell behind: chunk then says so).
    bool Read(std::int64_t waitMs, std::string& chunk);

private:
    std::unique_ptr<CEventSubscription> m_pSubscription;
    bool m_bOpened = false;
    bool m_bOver = false;
};

}  // namespace atsms::smsd

#endif
