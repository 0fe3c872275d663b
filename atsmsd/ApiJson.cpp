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

// A flag as given, else as the defaults set it, else null.
nlohmann::json Flag(const std::optional<bool>& given, const std::optional<SendDefaults>& defaults,
                    bool SendDefaults::*field) {
    if (given) {
        return *given;
    }
    if (defaults) {
        return (*defaults).*field;
    }
    return nullptr;
}

// As the request wrote it, else in the largest whole unit (a default, or a message stored
// before the text was kept).
nlohmann::json Validity(const OutgoingRequest& request,
                        const std::optional<SendDefaults>& defaults) {
    if (request.validityMinutes && !request.validityText.empty()) {
        return request.validityText;
    }
    const int minutes = request.validityMinutes ? *request.validityMinutes
                        : defaults              ? defaults->validityMinutes
                                                : 0;
    if (minutes <= 0) {
        return nullptr;
    }
    return FormatValidity(minutes);
}

}  // namespace

std::optional<SendDefaults> FindDefaults(const ModemDefaults& defaults, const std::string& modem) {
    if (!modem.empty()) {
        const auto found = defaults.find(modem);
        if (found == defaults.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    std::optional<SendDefaults> shared;
    for (const auto& entry : defaults) {
        const SendDefaults& one = entry.second;
        if (shared && (shared->statusReport != one.statusReport || shared->flash != one.flash ||
                       shared->validityMinutes != one.validityMinutes)) {
            return std::nullopt;
        }
        shared = one;
    }
    return shared;
}

std::string FormatValidity(int minutes) {
    constexpr struct {
        int minutes;
        char unit;
    } kUnits[] = {{7 * 24 * 60, 'w'}, {24 * 60, 'd'}, {60, 'h'}};
    for (const auto& unit : kUnits) {
        if (minutes % unit.minutes == 0) {
            return std::to_string(minutes / unit.minutes) + unit.unit;
        }
    }
    return std::to_string(minutes) + "m";
}

nlohmann::json MessageJson(const Message& message, const std::optional<SendDefaults>& defaults,
                           std::int64_t now) {
    nlohmann::json references = nlohmann::json::array();
    nlohmann::json reports = nlohmann::json::array();
    for (const SentPart& part : message.sentParts) {
        references.push_back(part.reference);
        reports.push_back(part.status < 0 ? nlohmann::json(nullptr) : nlohmann::json(part.status));
    }
    nlohmann::json json{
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
        {"modem", TextOrNull(message.modem.empty() ? message.request.modem : message.modem)},
        {"status_report",
         Flag(message.request.statusReport, defaults, &SendDefaults::statusReport)},
        {"flash", Flag(message.request.flash, defaults, &SendDefaults::flash)},
        {"validity", Validity(message.request, defaults)},
        {"send_at", TimeOrNull(message.request.sendAt)},
        {"expires_at", TimeOrNull(message.request.expiresAt)},
        {"resend_of",
         message.resendOf > 0 ? nlohmann::json(message.resendOf) : nlohmann::json(nullptr)},
    };
    if (message.state == MessageState::Queued && !message.waiting.empty() &&
        message.nextAttemptAt > (now < 0 ? NowMs() : now)) {
        json["waiting"] = message.waiting;
        json["next_attempt_at"] = FormatIsoTime(message.nextAttemptAt);
    }
    return json;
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
        {"name", status.name},
        {"port", status.port},
        {"connected", status.connected},
        {"manufacturer", TextOrNull(status.manufacturer)},
        {"model", TextOrNull(status.model)},
        {"operator", TextOrNull(status.operatorName)},
        {"signal", status.signal < 0 ? nlohmann::json(nullptr) : nlohmann::json(status.signal)},
        {"last_error", TextOrNull(status.lastError)},
        {"stopped", status.stopped},
        {"stop_reason", TextOrNull(status.stopReason)},
        {"connected_since", TimeOrNull(status.connectedSince)},
        {"sent_today", status.sentToday},
        {"received_today", status.receivedToday},
        {"balance", status.balanceAt == 0 && status.balanceError == 0
                        ? nlohmann::json(nullptr)
                        : nlohmann::json{{"text", TextOrNull(status.balanceText)},
                                         {"status", status.balanceStatus < 0
                                                        ? nlohmann::json(nullptr)
                                                        : nlohmann::json(status.balanceStatus)},
                                         {"at", TimeOrNull(status.balanceAt)},
                                         {"error", status.balanceError == 0
                                                       ? nlohmann::json(nullptr)
                                                       : nlohmann::json(status.balanceError)}}},
    };
}

void AddModemCounts(nlohmann::json& modem, const ModemLimits& limits, const ModemCounts& counts) {
    auto limit = [](int value) {
        return value > 0 ? nlohmann::json(value) : nlohmann::json(nullptr);
    };
    modem["limits"] = nlohmann::json{
        {"min_interval", limits.minIntervalMs > 0
                             ? nlohmann::json(std::to_string(limits.minIntervalMs / 1000) + "s")
                             : nlohmann::json(nullptr)},
        {"max_per_hour", limit(limits.maxPerHour)},
        {"max_per_day", limit(limits.maxPerDay)},
        {"max_per_month", limit(limits.maxPerMonth)},
    };
    modem["counts"] = nlohmann::json{
        {"last_hour", counts.lastHour},
        {"today", counts.today},
        {"this_month", counts.thisMonth},
        {"last_sent_at", TimeOrNull(counts.lastSentAt)},
    };
    modem["next_send_at"] = TimeOrNull(counts.openAt);
}

}  // namespace atsms::smsd
