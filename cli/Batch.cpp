#include "cli/Batch.h"

#include "text/Duration.h"

#if defined(ATSMS_HAVE_NLOHMANN_JSON)
#include <nlohmann/json.hpp>
#endif

namespace atsms::cli {

namespace {

#if defined(ATSMS_HAVE_NLOHMANN_JSON)
using nlohmann::json;

// The longest validity period a message carries: 63 weeks.
constexpr long kMaxValidityMinutes = 63L * 7 * 24 * 60;

// One line into message; "" or what is wrong with it.
std::string ParseLine(const std::string& line, OutgoingMessage& message) {
    // Without exceptions: a line that is no JSON comes back discarded.
    const json object = json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        return "not a JSON object";
    }
    bool haveTo = false;
    bool haveText = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        const json& value = it.value();
        if (key == "to" || key == "text") {
            if (!value.is_string()) {
                return "\"" + key + "\" must be a string";
            }
            const std::string given = value.get<std::string>();
            // The modem would end the text at U+0000: what went out would not be what was
            // asked, so the whole batch is refused before anything is sent.
            if (given.find('\0') != std::string::npos) {
                return "\"" + key + "\" holds U+0000, which no message can carry";
            }
            (key == "to" ? message.to : message.text) = given;
            (key == "to" ? haveTo : haveText) = true;
        } else if (key == "status_report" || key == "flash") {
            if (!value.is_boolean()) {
                return "\"" + key + "\" must be true or false";
            }
            (key == "flash" ? message.flash : message.statusReport) = value.get<bool>();
        } else if (key == "validity") {
            // The syntax of --validity; a bare number has no unit and is refused.
            long minutes = 0;
            if (!value.is_string() ||
                !ParseDurationMinutes(value.get<std::string>(), kMaxValidityMinutes, minutes)) {
                return "\"validity\" must be a duration with its unit (m, h, d or w) such as "
                       "\"30m\" or \"12h\", at most 63 weeks";
            }
            message.validityMinutes = static_cast<int>(minutes);
        } else {
            return "unknown field \"" + key + "\"";
        }
    }
    if (!haveTo || !haveText) {
        return std::string("no \"") + (haveTo ? "text" : "to") + "\"";
    }
    return std::string();
}
#endif

}  // namespace

bool BatchSupported() {
#if defined(ATSMS_HAVE_NLOHMANN_JSON)
    return true;
#else
    return false;
#endif
}

bool ParseBatch(const std::string& text, const OutgoingMessage& defaults,
                std::vector<OutgoingMessage>& out, std::string& error) {
#if defined(ATSMS_HAVE_NLOHMANN_JSON)
    std::vector<OutgoingMessage> messages;
    std::size_t number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        ++number;
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        OutgoingMessage message = defaults;
        message.line = number;
        const std::string wrong = ParseLine(line, message);
        if (!wrong.empty()) {
            error = "line " + std::to_string(number) + ": " + wrong;
            return false;
        }
        messages.push_back(std::move(message));
    }
    out = std::move(messages);
    return true;
#else
    (void)text;
    (void)defaults;
    (void)out;
    error = "this atsms was built without nlohmann-json, which reading a batch needs";
    return false;
#endif
}

}  // namespace atsms::cli
