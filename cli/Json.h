// A tiny JSON writer for the tool's one-object-per-line output.
#ifndef ATSMS_CLI_JSON_H
#define ATSMS_CLI_JSON_H

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace atsms::cli {

struct JsonValue;
// An object's fields in the order they are written; also a value of its own, nested.
using JsonFields = std::vector<std::pair<std::string, JsonValue>>;
using JsonList = std::vector<JsonValue>;

// A field value: null, an integer, a text (UTF-8), a flag, an object or a list.
struct JsonValue
    : std::variant<std::nullptr_t, std::int64_t, std::string, bool, JsonFields, JsonList> {
    using variant::variant;
};

// The text as a JSON string literal, quotes included. Bytes of 0x80 and above pass through,
// so valid UTF-8 stays valid; control characters and the two specials are escaped.
std::string JsonQuote(std::string_view text);

std::string JsonValueText(const JsonValue& value);

// {"name":value,...} in the order given, without a line end.
std::string JsonObject(const JsonFields& fields);

}  // namespace atsms::cli

#endif
