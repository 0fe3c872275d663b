#include "cli/Output.h"

#include <atsms/GSMModem.h>

#include <cerrno>
#include <cstring>

#include "cli/Utf8.h"

namespace atsms::cli {

namespace {

bool Shown(const JsonValue& value) {
    if (std::holds_alternative<std::nullptr_t>(value)) {
        return false;
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return *number != -1;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return !text->empty();
    }
    if (const auto* object = std::get_if<JsonFields>(&value)) {
        return !object->empty();
    }
    if (const auto* list = std::get_if<JsonList>(&value)) {
        return !list->empty();
    }
    return true;
}

// Nested values on the one line of their field: an object as "name value, name value" (left
// out as in a record), a list with "; " between its items.
std::string PlainText(const JsonValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return TerminalLines(*text);
    }
    if (const auto* object = std::get_if<JsonFields>(&value)) {
        std::string out;
        for (const auto& [name, item] : *object) {
            if (Shown(item)) {
                out += (out.empty() ? "" : ", ") + name + " " + PlainText(item);
            }
        }
        return out;
    }
    if (const auto* list = std::get_if<JsonList>(&value)) {
        std::string out;
        for (const JsonValue& item : *list) {
            out += (out.empty() ? "" : "; ") + PlainText(item);
        }
        return out;
    }
    return JsonValueText(value);
}

}  // namespace

// The library's text of a code as the tool shows it. The catalogue's text of code 5 ends in
// the letters "CRLF" for the line end of the answer; a person reads the answer's own lines in
// the hint, so the letters are left out.
std::string ErrorText(std::uint32_t code) {
    std::string text = Windows1252ToUtf8(CGSMModem::GetErrorMessage(code));
    const std::string letters = "CRLF";
    if (text.size() > letters.size() &&
        text.compare(text.size() - letters.size(), letters.size(), letters) == 0) {
        text.erase(text.size() - letters.size());
    }
    return text;
}

std::string TerminalLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

Output::Output(bool json, std::FILE* out, std::FILE* err) : m_json(json), m_out(out), m_err(err) {}

void Output::Write(std::FILE* stream, const std::string& text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    if ((!written || std::fflush(stream) != 0) && m_failedError == 0) {
        m_failedError = errno != 0 ? errno : EIO;
    }
}

void Output::Line(std::FILE* stream, const std::string& text) {
    Write(stream, text + "\n");
}

void Output::Text(const std::string& text) {
    Write(m_out, text);
}

int Output::Finish(int status) {
    if (m_failedError == 0 && std::fflush(m_out) != 0) {
        m_failedError = errno != 0 ? errno : EIO;
    }
    if (m_failedError == 0) {
        return status;
    }
    const std::string message =
        std::string("atsms: cannot write the output: ") + std::strerror(m_failedError) + "\n";
    std::fputs(message.c_str(), m_err);
    std::fflush(m_err);
    return status == 0 ? 1 : status;
}

void Output::Record(const JsonFields& fields) {
    if (m_json) {
        Line(m_out, JsonObject(fields));
        return;
    }
    std::string block;
    if (m_recordShown) {
        block += '\n';
    }
    for (const auto& [name, value] : fields) {
        if (Shown(value)) {
            block += name + ": " + PlainText(value) + "\n";
        }
    }
    m_recordShown = true;
    Write(m_out, block);
}

void Output::Value(const std::string& name, const JsonValue& value) {
    if (m_json) {
        Line(m_out, JsonObject({{name, value}}));
    } else {
        Line(m_out, PlainText(value));
    }
}

void Output::ErrorLine(std::uint32_t code, const std::string& hint) {
    Line(m_err, "error " + std::to_string(code) + ": " + ErrorText(code));
    if (!hint.empty()) {
        Line(m_err, "atsms: " + hint);
    }
}

int Output::LibraryError(std::uint32_t code, const std::string& hint, const JsonFields& extra) {
    ErrorLine(code, hint);
    if (m_json) {
        // The hint too, as plain output prints it.
        JsonFields fields = {{"error", static_cast<std::int64_t>(code)},
                             {"message", ErrorText(code)}};
        if (!hint.empty()) {
            fields.emplace_back("hint", hint);
        }
        fields.insert(fields.end(), extra.begin(), extra.end());
        Line(m_out, JsonObject(fields));
    }
    return 1;
}

int Output::ToolError(const std::string& message) {
    Line(m_err, "atsms: " + message);
    if (m_json) {
        Line(m_out, JsonObject({{"error", nullptr}, {"message", message}}));
    }
    return 1;
}

int Output::UsageError(const std::string& message) {
    Line(m_err, "atsms: " + message);
    Line(m_err, "Try 'atsms --help' or 'atsms COMMAND --help'.");
    return 2;
}

void Output::Warning(const std::string& text) {
    Line(m_err, "warning: " + text);
}

void Output::Note(const std::string& text) {
    if (!m_json) {
        Line(m_err, "atsms: " + text);
    }
}

}  // namespace atsms::cli
