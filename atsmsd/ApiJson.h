// The service's records as the API shows them in JSON.
#ifndef ATSMS_SMSD_API_JSON_H
#define ATSMS_SMSD_API_JSON_H

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

#include "atsmsd/ModemBoard.h"
#include "atsmsd/Store.h"

namespace atsms::smsd {

// The send options that apply to a message that leaves them out: its modem's defaults.
struct SendDefaults {
    bool statusReport = false;
    bool flash = false;
    int validityMinutes = 0;  // 0: none
};

// The defaults of every modem by the name a message records; FindDefaults gives those of
// modem, or, for a message no modem has taken yet, those that every modem shares (none when
// they differ or there is no modem).
using ModemDefaults = std::map<std::string, SendDefaults>;
std::optional<SendDefaults> FindDefaults(const ModemDefaults& defaults, const std::string& modem);

// Minutes as a duration of the --validity syntax in the largest unit that holds them whole:
// 720 is "12h", 90 is "90m", 10080 is "1w".
std::string FormatValidity(int minutes);

// {"id", "to", "text", "state", "parts", "references", "reports", "error", "created_at",
// "sent_at", "delivered_at", "modem", "status_report", "flash", "validity", "send_at",
// "expires_at", "resend_of", and for a queued message that waits "waiting" and
// "next_attempt_at"}: times in ISO 8601 (UTC) or null; an option the message leaves out reads
// the value of defaults (null when none applies yet; a validity of none is null); validity as
// the request gave it. now (ms, -1 for the clock's) decides whether a queued message still
// waits.
nlohmann::json MessageJson(const Message& message,
                           const std::optional<SendDefaults>& defaults = std::nullopt,
                           std::int64_t now = -1);

// {"id", "from", "text", "received_at", "service_centre_time", "parts", "missing_parts",
// "modem"}.
nlohmann::json InboxJson(const InboxMessage& message);

// {"name", "port", "connected", "manufacturer", "model", "operator", "signal", "last_error",
// "stopped", "stop_reason", "connected_since", "sent_today", "received_today"}.
nlohmann::json ModemJson(const ModemStatus& status);

// {"limits": {"min_interval", "max_per_hour", "max_per_day", "max_per_month"} (null: none),
// "counts": {"last_hour", "today", "this_month", "last_sent_at"}, "next_send_at"} (null: it
// may send now), merged into a modem's object.
void AddModemCounts(nlohmann::json& modem, const ModemLimits& limits, const ModemCounts& counts);

}  // namespace atsms::smsd

#endif
