// A request to send a message, as the API takes it: a JSON object {"to", "text",
// "status_report", "flash", "validity", "modem", "send_at", "expires_at"}, checked in full
// before anything is queued.
#ifndef ATSMS_SMSD_MESSAGE_REQUEST_H
#define ATSMS_SMSD_MESSAGE_REQUEST_H

#include <string>

#include "atsmsd/Store.h"

namespace atsms::smsd {

// The longest validity a message can carry, in minutes: 63 weeks. A shorter one than the
// shortest period (5 minutes) is rounded up when the message is encoded.
constexpr int kLongestValidityMinutes = 63 * 7 * 24 * 60;

// Whether number is a destination: digits, one "+" in front allowed, 1 to 20 digits.
bool IsDestinationNumber(const std::string& number);

// The parts that text needs (1 to 255), 0 when it is not UTF-8, -1 when it needs more.
int CountParts(const std::string& text);

// Parses body into request; false with a message for the client in error (malformed JSON,
// not an object, an unknown field, no recipient, a number that is not one, a text that is
// not UTF-8, holds U+0000 or is longer than 255 parts, a flag that is not true or false, a
// validity that is no duration of the tool's --validity syntax, a bare number included).
bool ParseMessageRequest(const std::string& body, OutgoingRequest& request, std::string& error);

}  // namespace atsms::smsd

#endif
