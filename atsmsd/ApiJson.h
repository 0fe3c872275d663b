// The service's records as the API shows them in JSON.
#ifndef ATSMS_SMSD_API_JSON_H
#define ATSMS_SMSD_API_JSON_H

#include <nlohmann/json.hpp>

#include "atsmsd/ModemBoard.h"
#include "atsmsd/Store.h"

namespace atsms::smsd {

// {"id", "to", "text", "state", "parts", "references", "reports", "error", "created_at",
// "sent_at", "delivered_at", "modem", "status_report", "flash", "validity"}: times in ISO 8601
// (UTC) or null, options null when left to the modem.
nlohmann::json MessageJson(const Message& message);

// {"id", "from", "text", "received_at", "service_centre_time", "parts", "missing_parts",
// "modem"}.
nlohmann::json InboxJson(const InboxMessage& message);

// {"port", "connected", "manufacturer", "model", "operator", "signal", "last_error",
// "stopped", "stop_reason"}.
nlohmann::json ModemJson(const ModemStatus& status);

}  // namespace atsms::smsd

#endif
