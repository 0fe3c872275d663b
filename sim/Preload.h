// Messages put into the storage at start: files of PDU lines or of number/text pairs. The
// same line forms serve the control channel.
#ifndef ATSMS_SIM_PRELOAD_H
#define ATSMS_SIM_PRELOAD_H

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "sim/PduBuilder.h"
#include "sim/Storage.h"

namespace atsms::sim {

struct TextMessage {
    std::string originator;  // "+4917...", national digits, or an alphanumeric sender
    std::string text;        // Windows-1252
};

struct PduMessage {
    std::optional<MessageMemory> memory;  // none: where the modem stores what it receives
    int stat = 0;
    std::string pdu;  // upper case, service-centre part first
};

// "NUMBER TEXT": the sender up to the first blank or tab, the rest (UTF-8) is the text.
std::optional<TextMessage> ParseTextLine(const std::string& line, std::string& error);
// The text messages of phones, "[OPTION]... SENDER TEXT" (UTF-8); the sender may be a name.
//   ucs2 (the message is UCS2 alone; deliver-long: UCS2 even where 7-bit would do)
//   class=N (0 to 3; 0 is a flash message)
// and for concatenated parts (concatenated true) also
//   ref=N (8-bit reference), ref16=N (16-bit), size=N (septets or UTF-16 units a part holds),
//   parts=LIST (the parts that arrive, e.g. 1,3 or 2-3; default all).
// Without ref the reference is made from the sender and the text, so that the same line with
// other parts=... gives the rest of the same message.
std::optional<TextRequest> ParseTextRequestLine(const std::string& line, bool concatenated,
                                                std::string& error);
// "[MEM] [STAT] HEX": a PDU as AT+CMGR shows it, into the storage MEM (SM, ME, SR) if given;
// without STAT an SMS-SUBMIT is stored as 2 (unsent), anything else as 0 (received unread).
std::optional<PduMessage> ParsePduLine(const std::string& line, std::string& error);

// Whole files: blank lines and lines beginning with "#" are skipped.
bool ReadTextFile(std::istream& in, std::vector<TextMessage>& out, std::string& error);
bool ReadPduFile(std::istream& in, std::vector<PduMessage>& out, std::string& error);

}  // namespace atsms::sim

#endif
