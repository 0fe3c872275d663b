#include "atsmsd/EventStream.h"

namespace atsms::smsd {

std::string FormatEvent(const Event& event) {
    if (event.sequence == 0) {
        return ":\n\n";
    }
    // The data is one line of JSON (dump() escapes every line break), as one data line holds.
    return "id: " + std::to_string(event.sequence) + "\nevent: " + event.type +
           "\ndata: " + event.data + "\n\n";
}

std::string EventStreamOpening() {
    return ": atsmsd events\nretry: 1000\n\n";
}

}  // namespace atsms::smsd
