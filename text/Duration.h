// A duration as the tool's --validity, its batch messages and the service's API take it: a
// whole number and a unit, m (minutes), h (hours), d (days) or w (weeks), such as 30m, 12h, 2d
// or 1w. A bare number has no unit and is refused.
#ifndef ATSMS_TEXT_DURATION_H
#define ATSMS_TEXT_DURATION_H

#include <string_view>

namespace atsms {

// The minutes of text; false for another form, no number, 0, or more than maxMinutes.
bool ParseDurationMinutes(std::string_view text, long maxMinutes, long& minutes);

}  // namespace atsms

#endif
