// Durations as people write them in the configuration and the API: "90s", "5m", "2h", "1d",
// "1w" or a sum such as "1h30m"; a plain number counts seconds.
#ifndef ATSMS_SMSD_DURATION_H
#define ATSMS_SMSD_DURATION_H

#include <cstdint>
#include <string_view>

namespace atsms::smsd {

// The longest duration taken: a hundred years.
constexpr std::int64_t kLongestDurationSeconds = 100LL * 366 * 24 * 3600;

// The duration in seconds; false for anything else (no unit after a number, an unknown
// unit, an empty text, more than a year of seconds times a hundred).
bool ParseDuration(std::string_view text, std::int64_t& seconds);

// Seconds as whole minutes, rounded up.
int MinutesRoundedUp(std::int64_t seconds);

}  // namespace atsms::smsd

#endif
