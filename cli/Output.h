// What the tool prints: results on stdout (plain or one JSON object per line), errors,
// warnings and hints on stderr.
#ifndef ATSMS_CLI_OUTPUT_H
#define ATSMS_CLI_OUTPUT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/Json.h"

namespace atsms::cli {

class Output {
public:
    Output(bool json, std::FILE* out, std::FILE* err);

    bool Json() const { return m_json; }

    // One result with several fields: a JSON object, or "name: value" lines in which null,
    // empty and -1 values are left out, with a blank line between results (a nested object
    // or list stays on its field's line).
    void Record(const JsonFields& fields);
    // A result of one value: {"name":value}, or the bare value.
    void Value(const std::string& name, const JsonValue& value);

    // "error CODE: TEXT" with the library's text, a hint line when there is one, and
    // {"error":CODE,"message":TEXT,"hint":HINT} on stdout with --json. Returns the exit
    // status, 1.
    // More fields of the JSON object follow in extra.
    int LibraryError(std::uint32_t code, const std::string& hint = std::string(),
                     const JsonFields& extra = JsonFields());
    // The stderr part of LibraryError alone, for a result that carries the error itself.
    void ErrorLine(std::uint32_t code, const std::string& hint = std::string());
    // A failure without a library code: "atsms: TEXT", {"error":null,"message":TEXT}.
    int ToolError(const std::string& message);
    // A usage error: "atsms: TEXT" and a pointer to the help. Returns 2.
    int UsageError(const std::string& message);

    void Warning(const std::string& text);
    // A remark for a person reading the terminal; not shown with --json.
    void Note(const std::string& text);
    // Text as it stands on stdout (the help).
    void Text(const std::string& text);

    // Whether something could not be written (a full disk, a closed pipe).
    bool Failed() const { return m_failedError != 0; }
    // The exit status once the command is done: status, or 1 when output was lost (a
    // result that nobody got is no success), said on stderr if it still can be.
    int Finish(int status);

private:
    void Line(std::FILE* stream, const std::string& text);
    void Write(std::FILE* stream, const std::string& text);

    bool m_json;
    std::FILE* m_out;
    std::FILE* m_err;
    bool m_recordShown = false;
    int m_failedError = 0;  // errno of the first write that failed
};

// The library's text of a code as the tool shows it: the catalogue's text of code 5 ends in
// the letters "CRLF" for the answer's line end, which are left out.
std::string ErrorText(std::uint32_t code);

// Line ends as the terminal wants them: CR LF and lone CR become LF.
std::string TerminalLines(const std::string& text);

}  // namespace atsms::cli

#endif
