#include "cli/MessageFields.h"

#include <atsms/GSMModem.h>

#include "cli/Utf8.h"

namespace atsms::cli {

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
    return {
        {"type", std::string(MessageTypeName(m.type))},
        {"type_code", static_cast<std::int64_t>(m.type)},
        {"number", Windows1252ToUtf8(m.number)},
        {"text", Windows1252ToUtf8(m.text)},
        {"service_centre_time", Windows1252ToUtf8(m.serviceCentreTime)},
        {"discharge_time", Windows1252ToUtf8(m.dischargeTime)},
        {"status", static_cast<std::int64_t>(m.status)},
        {"status_text", statusText},
        {"reference", static_cast<std::int64_t>(m.reference)},
    };
}

}  // namespace atsms::cli
