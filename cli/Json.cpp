#include "cli/Json.h"

#include "text/Hex.h"

namespace atsms::cli {

std::string JsonQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\u00";
                    out += LowerHexDigit(byte >> 4u);
                    out += LowerHexDigit(byte);
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string JsonValueText(const JsonValue& value) {
    if (std::holds_alternative<std::nullptr_t>(value)) {
        return "null";
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? "true" : "false";
    }
    if (const auto* object = std::get_if<JsonFields>(&value)) {
        return JsonObject(*object);
    }
    if (const auto* list = std::get_if<JsonList>(&value)) {
        std::string out = "[";
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            out += JsonValueText((*list)[i]);
        }
        return out + ']';
    }
    return JsonQuote(std::get<std::string>(value));
}

std::string JsonObject(const JsonFields& fields) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : fields) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += JsonQuote(name);
        out += ':';
        out += JsonValueText(value);
    }
    out += '}';
    return out;
}

}  // namespace atsms::cli
