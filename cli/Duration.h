// A duration as the tool takes it on the command line: a whole number and a unit, m (minutes),
// h (hours), d (days) or w (weeks), such as 30m, 12h, 2d or 1w.
#ifndef ATSMS_CLI_DURATION_H
#define ATSMS_CLI_DURATION_H

#include <string>

namespace atsms::cli {

// The minutes of text; false for another form, no number, 0, or more than maxMinutes.
bool ParseDuration(const std::string& text, long maxMinutes, long& minutes);

}  // namespace atsms::cli

#endif
