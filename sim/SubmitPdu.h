// Takes apart the SMS-SUBMIT PDU that a client hands over after "AT+CMGS=n" or "AT+CMGW=n",
// and refuses what a modem would refuse ("+CMS ERROR: 304").
#ifndef ATSMS_SIM_SUBMIT_PDU_H
#define ATSMS_SIM_SUBMIT_PDU_H

#include <optional>
#include <string>

namespace atsms::sim {

struct SubmitMessage {
    int firstOctet = 0;
    bool statusReportRequest = false;
    bool udhi = false;
    int reference = 0;        // TP-MR as the client wrote it (the modem assigns its own)
    std::string destination;  // "+" in front for an international number
    int pid = 0;
    int dcs = 0;
    int udl = 0;
    std::string userData;  // TP-UD as upper-case hexadecimal text
};

// True when the data coding scheme says the user data is packed 7-bit (TP-UDL in septets).
bool IsSeptetCoding(int dcs);

// pduHex: the service-centre part and the TPDU; tpduLength: the n of "AT+CMGS=n". Empty when
// the text is not hexadecimal, n does not match, the TPDU is no SMS-SUBMIT, or its fields
// do not add up to its length.
std::optional<SubmitMessage> ParseSubmit(const std::string& pduHex, int tpduLength);

}  // namespace atsms::sim

#endif
