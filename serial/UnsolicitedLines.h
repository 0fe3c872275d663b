// Lines a modem sends on its own (new messages, status reports, signal and network
// changes, rings), which are never the answer to a command.
#ifndef ATSMS_SERIAL_UNSOLICITED_LINES_H
#define ATSMS_SERIAL_UNSOLICITED_LINES_H

#include <string>
#include <vector>

namespace atsms {

// Whether line (without its line end) is an unsolicited one. A line named like the
// command written (a "+CREG:" line after "AT+CREG?\r") is that command's answer; "+CPIN:"
// and "+CFUN:" lines only after the read form ("AT+CPIN?\r").
bool IsUnsolicitedLine(const std::string& line, const std::string& command);

// Whether the unsolicited line is followed by a PDU line of its own (+CMT:, +CDS:, +CBM:).
bool CarriesPduLine(const std::string& line);

// Takes every complete unsolicited line out of text, with its PDU line and the empty line
// in front of it, and appends each (with its PDU line, joined by "\r\n") to out. A line
// whose PDU line has not fully arrived stays in text for a later call.
void ExtractUnsolicited(std::string& text, const std::string& command,
                        std::vector<std::string>& out);

// The unsolicited lines of text, which is otherwise thrown away.
std::vector<std::string> UnsolicitedLinesOf(const std::string& text);

}  // namespace atsms

#endif
