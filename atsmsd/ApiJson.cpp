#include "atsmsd/ApiJson.h"

#include "atsmsd/Time.h"

namespace atsms::smsd {

namespace {

nlohmann::json TimeOrNull(std::int64_t ms) {
    if (ms == 0) {
        return nullptr;
    }
    return FormatIsoTime(ms);
}

nlohmann::json TextOrNull(const std::string& text) {
    if (text.empty()) {
        return nullptr;
    }
    return text;
}

template <typename T>
nlohmann::json OptionalOrNull(const std::optional<T>& value) {
    if (!value) {
        return nullptr;
    }
    return *value;
}

}  // namespace

nlohmann::json MessageJson(const Message& message) {
    nlohmann::json references = nlohmann::json::array();
    nlohmann::json reports = nlohmann::json::array();
    for (const SentPart& part : message.sentParts) {
        references.push_back(part.reference);
        reports.push_back(part.status < 0 ? nlohmann::json(nullptr) : nlohmann::json(part.status));
    }
    return nlohmann::json{
        {"id", message.id},
        {"to", message.request.to},
        {"text", message.request.text},
        {"state", MessageStateName(message.state)},
        {"parts", message.parts},
        {"references", references},
        {"reports", reports},
        {"error", TextOrNull(message.error)},
        {"attempts", message.attempts},
        {"created_at", TimeOrNull(message.createdAt)},
        {"sent_at", TimeOrNull(message.sentAt)},
        {"delivered_at", TimeOrNull(message.deliveredAt)},
        {"modem", TextOrNull(message.modem)},
        {"status_report", OptionalOrNull(message.request.statusReport)},
        {"flash", OptionalOrNull(message.request.flash)},
        {"validity", message.request.validityMinutes
                         ? nlohmann::json(std::to_string(*message.request.validityMinutes) + "m")
                         : nlohmann::json(nullptr)},
    };
}

nlohmann::json InboxJson(const InboxMessage& message) {
    return nlohmann::json{
        {"id", message.id},
        {"from", message.sender},
        {"text", message.text},
        {"received_at", TimeOrNull(message.receivedAt)},
        {"service_centre_time", TextOrNull(message.serviceCentreTime)},
        {"parts", message.parts},
        {"missing_parts", message.missingParts},
        {"modem", message.modem},
    };
}

nlohmann::json ModemJson(const ModemStatus& status) {
    return nlohmann::json{
        {"port", status.port},
        {"connected", status.connected},
        {"manufacturer", TextOrNull(status.manufacturer)},
        {"model", TextOrNull(status.model)},
        {"operator", TextOrNull(status.operatorName)},
        {"signal", status.signal < 0 ? nlohmann::json(nullptr) : nlohmann::json(status.signal)},
        {"last_error", TextOrNull(status.lastError)},
        {"stopped", status.stopped},
        {"stop_reason", TextOrNull(status.stopReason)},
    };
}

}  // namespace atsms::smsd
