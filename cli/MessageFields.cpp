#include "cli/MessageFields.h"

#include <atsms/GSMModem.h>

#include "cli/Utf8.h"

namespace atsms::cli {

namespace {

JsonValue NumberOrNull(int value) {
    return value < 0 ? JsonValue(nullptr) : JsonValue(static_cast<std::int64_t>(value));
}

JsonValue TextOrNull(const std::string& text) {
    return text.empty() ? JsonValue(nullptr) : JsonValue(text);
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

bool IsReceived(const MessageRecord& message) {
    return message.storedStatus != SMS_STORED_UNSENT && message.storedStatus != SMS_STORED_SENT;
}

const char* StoredStatusName(int status) {
    switch (status) {
        case SMS_STORED_UNREAD:
            return "unread";
        case SMS_STORED_READ:
            return "read";
        case SMS_STORED_UNSENT:
            return "unsent";
        case SMS_STORED_SENT:
            return "sent";
        default:
            return "";
    }
}

const char* MessageTypeName(int type) {
    switch (type) {
        case kUnreadable:
            return "unreadable";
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
        {"service_centre_time_iso", TextOrNull(m.serviceCentreTimeISO)},
        {"discharge_time_iso", TextOrNull(m.dischargeTimeISO)},
    };
    if (m.type == kUnreadable) {
        // Where it stays stored, so that it can be found and dealt with.
        fields.emplace_back("pdu", m.pdu);
        fields.emplace_back("index", NumberOrNull(m.index));
        fields.emplace_back("storage", TextOrNull(m.storage));
    }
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

namespace atsms::cli {

JsonFields StoredMessageFields(const MessageRecord& m) {
    JsonFields fields = MessageFields(m);
    if (m.type != kUnreadable) {  // which has them already
        fields.emplace_back("index", NumberOrNull(m.index));
        fields.emplace_back("storage", TextOrNull(m.storage));
    }
    const std::string status = StoredStatusName(m.storedStatus);
    fields.emplace_back("storage_status", TextOrNull(status));
    return fields;
}

}  // namespace atsms::cli
