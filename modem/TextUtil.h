// Small text helpers of the modem object: safe C strings, the forms of the values that go
// into command lines, and the information line of an answer.
#ifndef ATSMS_MODEM_TEXT_UTIL_H
#define ATSMS_MODEM_TEXT_UTIL_H

#include <string>

namespace atsms {

// A null pointer reads as an empty text.
inline std::string SafeText(const char* text) {
    return text ? std::string(text) : std::string();
}

// The forms a value must have before it goes into a command line, so that nothing in it can
// end the command or chain another one onto it (";", a line end, a quote).
//
// A SIM code (PIN, PUK, PIN2, PUK2, the new PIN): decimal digits only; empty passes, since an
// empty code adds nothing to the line.
bool IsSimCode(const std::string& text);
// A telephone number: one optional leading "+", then one or more decimal digits.
bool IsDialNumber(const std::string& text);
// A service-centre address: empty, a telephone number, or a telephone number in double quotes
// optionally followed by "," and a type-of-address of one to three digits
// ("+491710760000",145, the form modems report in their answer to "AT+CSCA?").
bool IsServiceCentreAddress(const std::string& text);

// The destination of a message: white space at both ends dropped, one leading "+" taken off
// (international is then true), the rest decimal digits only, none at all included; false for
// anything else, which could end the PDU early and reach the modem as a command.
bool SplitDestination(const std::string& number, std::string& digits, bool& international);

// The first line of an OK answer that carries information: empty lines and unsolicited
// lines ("^...", "+CMTI:", "+CDSI:", "RING") are skipped; the final result gives "".
std::string InformationText(const std::string& answer);

}  // namespace atsms

#endif
