// The tool's text boundary: the terminal speaks UTF-8, the library Windows-1252, and the
// GSM 7-bit alphabet carries only part of that.
#ifndef ATSMS_CLI_UTF8_H
#define ATSMS_CLI_UTF8_H

#include <string>
#include <string_view>
#include <vector>

#include "pdu/UTF8.h"
#include "pdu/Windows1252.h"

namespace atsms::cli {

// The code points of a UTF-8 text; false for malformed input (bad or truncated sequences,
// overlong forms, surrogates, values above U+10FFFF).
bool DecodeUtf8(std::string_view utf8, std::u32string& out);

// Writing UTF-8 and the Windows-1252 table come from the codec (pdu/UTF8.h,
// pdu/Windows1252.h).
std::string Windows1252ToUtf8(std::string_view text);
// Characters the code page lacks become substitute; false (out untouched) for bad UTF-8.
bool Utf8ToWindows1252(std::string_view utf8, char substitute, std::string& out);

// Whether the library's GSM alphabet carries a character; the rest would be sent as "@".
bool GsmCanCarry(char32_t codePoint);
// The distinct characters of a text that the GSM alphabet cannot carry, in order of
// first appearance.
std::vector<char32_t> CharactersGsmCannotCarry(const std::u32string& text);

// A character for a message: "€" (U+20AC), or a name for control characters:
// line feed (U+000A).
std::string DescribeCharacter(char32_t codePoint);

}  // namespace atsms::cli

#endif
