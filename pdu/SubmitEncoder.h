// The SMS-SUBMIT PDUs of a UTF-8 text of any length: the 7-bit alphabet with its extension
// table or UCS2, in one part or in concatenated parts, with the options of the first octet,
// the data coding scheme and the validity period.
#ifndef ATSMS_PDU_SUBMIT_ENCODER_H
#define ATSMS_PDU_SUBMIT_ENCODER_H

#include <string>
#include <string_view>
#include <vector>

#include "pdu/TextSplitter.h"

namespace atsms {

struct SubmitOptions {
    bool statusReport = false;      // TP-SRR
    int messageClass = -1;          // 0 to 3 (0: flash), -1 none
    int validityMinutes = -1;       // rounded up to a relative TP-VP; -1 the longest, 63 weeks
    bool rejectDuplicates = false;  // TP-RD
    int encoding = kEncodingAuto;   // kEncodingAuto, kEncodingGSM7 or kEncodingUCS2
    bool reference16 = false;       // a 16-bit concatenation reference instead of an 8-bit one
    int reference = 0;              // the concatenation reference, cut to 8 or 16 bits
};

struct SubmitPart {
    std::string pdu;     // upper-case hexadecimal, "00" (no service centre) in front
    int tpduLength = 0;  // the octets behind the service-centre part, for "AT+CMGS=%d\r"
};

struct SubmitMessage {
    int alphabet = 0;  // kAlphabetGSM7 or kAlphabetUCS2
    std::vector<SubmitPart> parts;
};

// Builds the parts of text for number (digits without the "+", trimmed of white space at both
// ends; international gives the type 91, else 81). Returns kTextOK, or what CodeText and
// SplitText refuse (message is then left without parts). With the default options a text that
// fits one 7-bit message gives exactly the PDU of CSMSPDU::EncodeSubmit.
int EncodeSubmitMessage(std::string_view number, bool international, std::string_view utf8,
                        const SubmitOptions& options, SubmitMessage& message);

}  // namespace atsms

#endif
