// GET /v1/events as Server-Sent Events text: each event as "id", "event" and "data" lines, a
// keep-alive as a comment line, so that the connection is seen to live (and a watcher that
// went away is noticed at the next write).
#ifndef ATSMS_SMSD_EVENT_STREAM_H
#define ATSMS_SMSD_EVENT_STREAM_H

#include <string>

#include "atsmsd/EventHub.h"

namespace atsms::smsd {

// "id: 7\nevent: message\ndata: {...}\n\n"; ":\n\n" for a keep-alive.
std::string FormatEvent(const Event& event);

// What a stream starts with: a comment, so that the client sees the stream open at once, and
// the pause before it reconnects.
std::string EventStreamOpening();

}  // namespace atsms::smsd

#endif
