// Wall-clock time as the service keeps it (milliseconds since the epoch, UTC) and its texts.
#ifndef ATSMS_SMSD_TIME_H
#define ATSMS_SMSD_TIME_H

#include <cstdint>
#include <string>

namespace atsms::smsd {

std::int64_t NowMs();

// "2026-12-24T06:20:00Z"; empty for 0.
std::string FormatIsoTime(std::int64_t ms);

// A time stamp of a message, "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DDThh:mm:ss" with an optional
// zone ("Z", "+02:00", "-0130"); without a zone it is local time. 0 for a text that is none.
std::int64_t ParseTimestamp(const std::string& text);

// A time in RFC 3339 with its zone, "2027-01-02T08:00:00+01:00" or "...T07:00:00.250Z", into
// ms; false for anything else (a time without a zone included).
bool ParseRfc3339(const std::string& text, std::int64_t& ms);

}  // namespace atsms::smsd

#endif
