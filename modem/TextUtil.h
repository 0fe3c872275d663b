// Small text helpers of the modem object: safe C strings, decimal reading and the
// information line of an answer.
#ifndef ATSMS_MODEM_TEXT_UTIL_H
#define ATSMS_MODEM_TEXT_UTIL_H

#include <string>

namespace atsms {

// A null pointer reads as an empty text.
inline std::string SafeText(const char* text) {
    return text ? std::string(text) : std::string();
}

// Like atoi: leading blanks, tabs, carriage returns and line feeds skipped, one optional
// sign, then digits up to the first other character; 0 without digits. Saturates instead
// of overflowing.
long ParseDecimal(const std::string& text);

// A control character (below 0x20, or 0x7F) would end or alter the command line.
bool HasControlCharacter(const std::string& text);

// The first line of an OK answer that carries information: empty lines and unsolicited
// lines ("^...", "+CMTI:", "+CDSI:", "RING") are skipped; the final result gives "".
std::string InformationText(const std::string& answer);

}  // namespace atsms

#endif
