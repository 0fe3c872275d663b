// The tool's text boundary: the terminal speaks UTF-8, the library Windows-1252 (both read
// and written by text/Utf8.h and text/Windows1252.h), and the GSM 7-bit alphabet carries
// only part of that.
#ifndef ATSMS_CLI_UTF8_H
#define ATSMS_CLI_UTF8_H

#include <string>
#include <vector>

#include "text/Utf8.h"
#include "text/Windows1252.h"

namespace atsms::cli {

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
