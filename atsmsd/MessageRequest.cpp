#include "atsmsd/MessageRequest.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "atsmsd/Config.h"
#include "atsmsd/Time.h"
#include "pdu/TextSplitter.h"
#include "text/Duration.h"

namespace atsms::smsd {

namespace {

constexpr std::size_t kMostDigits = 20;

bool ReadFlag(const nlohmann::json& object, const char* name, std::optional<bool>& out,
              std::string& error) {
    const auto field = object.find(name);
    if (field == object.end() || field->is_null()) {
        return true;
    }
    if (!field->is_boolean()) {
        error = std::string(name) + " must be true or false";
        return false;
    }
    out = field->get<bool>();
    return true;
}

bool ReadValidity(const nlohmann::json& object, std::optional<int>& out, std::string& text,
                  std::string& error) {
    const auto field = object.find("validity");
    if (field == object.end() || field->is_null()) {
        return true;
    }
    // The tool's rule: the syntax of --validity (a bare number has no unit and is refused),
    // up to 63 weeks, rounded up to a period the message can carry when it is encoded.
    long minutes = 0;
    if (!field->is_string() ||
        !ParseDurationMinutes(field->get<std::string>(), kLongestValidityMinutes, minutes)) {
        error =
            "validity must be a duration with its unit (m, h, d or w) up to 63w, such as "
            "\"30m\" or \"2d\" (rounded up to the next period a message can carry, 5m at "
            "least)";
        return false;
    }
    out = static_cast<int>(minutes);
    text = field->get<std::string>();
    return true;
}

bool ReadModem(const nlohmann::json& object, std::string& out, std::string& error) {
    const auto field = object.find("modem");
    if (field == object.end() || field->is_null()) {
        return true;
    }
    if (!field->is_string() || !IsModemName(field->get<std::string>())) {
        error = "modem must be the name of a modem, such as \"a\" or \"ttyUSB0\"";
        return false;
    }
    out = field->get<std::string>();
    return true;
}

bool ReadTime(const nlohmann::json& object, const char* name, std::int64_t& out,
              std::string& error) {
    const auto field = object.find(name);
    if (field == object.end() || field->is_null()) {
        return true;
    }
    if (!field->is_string() || !ParseRfc3339(field->get<std::string>(), out)) {
        error = std::string(name) +
                " must be a time in RFC 3339 with its zone, such as "
                "\"2027-01-02T08:00:00+01:00\"";
        return false;
    }
    return true;
}

}  // namespace

bool IsDestinationNumber(const std::string& number) {
    const std::size_t start = !number.empty() && number[0] == '+' ? 1 : 0;
    const std::size_t digits = number.size() - start;
    if (digits == 0 || digits > kMostDigits) {
        return false;
    }
    for (std::size_t i = start; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9') {
            return false;
        }
    }
    return true;
}

int CountParts(const std::string& text) {
    atsms::CodedText coded;
    if (atsms::CodeText(text, atsms::kEncodingAuto, coded) != atsms::kTextOK) {
        return 0;
    }
    std::vector<atsms::TextPart> parts;
    if (atsms::SplitText(coded, false, parts) != atsms::kTextOK) {
        return -1;
    }
    return static_cast<int>(parts.size());
}

bool ParseMessageRequest(const std::string& body, OutgoingRequest& request, std::string& error) {
    const nlohmann::json object = nlohmann::json::parse(body, nullptr, false);
    if (object.is_discarded()) {
        error = "the body is not JSON (or not UTF-8)";
        return false;
    }
    if (!object.is_object()) {
        error = "the body must be a JSON object";
        return false;
    }
    for (const auto& field : object.items()) {
        const std::string& name = field.key();
        if (name != "to" && name != "text" && name != "status_report" && name != "flash" &&
            name != "validity" && name != "modem" && name != "send_at" && name != "expires_at") {
            error = "unknown field " + name;
            return false;
        }
    }
    OutgoingRequest parsed;
    const auto to = object.find("to");
    if (to == object.end() || !to->is_string() || to->get<std::string>().empty()) {
        error = "to: the recipient's number is missing";
        return false;
    }
    parsed.to = to->get<std::string>();
    if (parsed.to.find('\0') != std::string::npos) {
        error = "to: holds U+0000, which no number can carry";
        return false;
    }
    if (!IsDestinationNumber(parsed.to)) {
        error = "to: not a number (digits, with a + in front for an international one)";
        return false;
    }
    const auto text = object.find("text");
    if (text == object.end() || !text->is_string()) {
        error = "text: missing";
        return false;
    }
    parsed.text = text->get<std::string>();
    // The modem would end the text at U+0000: what went out would not be what is shown.
    if (parsed.text.find('\0') != std::string::npos) {
        error = "text: holds U+0000, which no message can carry";
        return false;
    }
    const int parts = CountParts(parsed.text);
    if (parts == 0) {
        error = "text: not UTF-8";
        return false;
    }
    if (parts < 0) {
        error = "text: longer than 255 parts";
        return false;
    }
    if (!ReadFlag(object, "status_report", parsed.statusReport, error) ||
        !ReadFlag(object, "flash", parsed.flash, error) ||
        !ReadValidity(object, parsed.validityMinutes, parsed.validityText, error) ||
        !ReadModem(object, parsed.modem, error) ||
        !ReadTime(object, "send_at", parsed.sendAt, error) ||
        !ReadTime(object, "expires_at", parsed.expiresAt, error)) {
        return false;
    }
    if (parsed.expiresAt != 0 && parsed.sendAt != 0 && parsed.expiresAt <= parsed.sendAt) {
        error = "expires_at must come after send_at";
        return false;
    }
    request = parsed;
    return true;
}

}  // namespace atsms::smsd
