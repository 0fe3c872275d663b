#include "atsmsd/EventStream.h"

#include <vector>

namespace atsms::smsd {

std::string FormatEvent(const Event& event) {
    // The data is one line of JSON (dump() escapes every line break), as one data line holds.
    return "id: " + std::to_string(event.sequence) + "\nevent: " + event.type +
           "\ndata: " + event.data + "\n\n";
}

bool CEventStream::Read(std::int64_t waitMs, std::string& chunk) {
    chunk.clear();
    if (m_bOver) {
        return false;
    }
    if (!m_bOpened) {
        m_bOpened = true;
        chunk = ": atsmsd events\nretry: 1000\n\n";
        return true;
    }
    std::vector<Event> events;
    if (!m_pSubscription->Next(waitMs, events)) {
        m_bOver = true;
        if (m_pSubscription->IsOverrun()) {
            // The watcher missed events: it is told, and reads the records again.
            chunk = "event: overrun\ndata: {}\n\n";
            return true;
        }
        return false;
    }
    if (events.empty()) {
        chunk = ":\n\n";
    }
    for (const Event& event : events) {
        chunk += FormatEvent(event);
    }
    return true;
}

}  // namespace atsms::smsd
