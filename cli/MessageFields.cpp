#include "cli/MessageFields.h"

#include <atsms/GSMModem.h>

#include "cli/Utf8.h"

namespace atsms::cli {

namespace {

JsonValue NumberOrNull(int value) {
    return value < 0 ? JsonValue(nullptr) : JsonValue(static_cast<std::int64_t>(value));
}

JsonValue ConcatValue(const Concat& c) {
    if (!c.IsPart()) {
        return nullptr;
    }
    return JsonFields{{"reference", static_cast<std::int64_t>(c.reference)},
                      {"part", static_cast<std::int64_t>(c.part)},
                      {"total", static_cast<std::int64_t>(c.total)}};
}

}  // namespace

const char* MessageTypeName(int type) {
    switch (type) {
        case 0:
            return "deliver";
        case 1:
            return "submit";
        default:
            return "status-report";
    }
}

JsonFields MessageFields(const MessageRecord& m) {
    JsonValue statusText = nullptr;
    if (m.type == 2) {
        statusText = Windows1252ToUtf8(CGSMModem::GetDeliveryStatusText(m.status));
    }
    JsonFields fields = {
        {"type", std::string(MessageTypeName(m.type))},
        {"type_code", static_cast<std::int64_t>(m.type)},
        {"number", m.number},
        {"text", m.text},
        {"service_centre_time", m.serviceCentreTime},
        {"discharge_time", m.dischargeTime},
        {"status", static_cast<std::int64_t>(m.status)},
        {"status_text", statusText},
        {"reference", static_cast<std::int64_t>(m.reference)},
        {"dcs", static_cast<std::int64_t>(m.dcs)},
        {"class", NumberOrNull(m.messageClass)},
        {"concat", ConcatValue(m.concat)},
        {"data", m.data.empty() ? JsonValue(nullptr) : JsonValue(m.data)},
    };
    if (!m.parts.empty()) {
        JsonList parts;
        for (const Concat& part : m.parts) {
            parts.push_back(ConcatValue(part));
        }
        fields.emplace_back("parts", std::move(parts));
    }
    return fields;
}

}  // namespace atsms::cli
