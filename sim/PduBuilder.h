// Builds the PDUs that the network would put into the modem's storage: SMS-DELIVER and
// SMS-STATUS-REPORT, as hexadecimal text with the service-centre part in front.
#ifndef ATSMS_SIM_PDU_BUILDER_H
#define ATSMS_SIM_PDU_BUILDER_H

#include <string>
#include <vector>

#include "sim/Clock.h"

namespace atsms::sim {

// An address field (length, type, value). "+digits" is international (type 91), digits,
// "*" and "#" are unknown type (81), anything else is alphanumeric (type D0): a UTF-8 name
// of at most 11 septets in the GSM 7-bit alphabet, packed (a character it lacks is "?").
std::string EncodeAddress(const std::string& address);
// The service-centre part: "00" when empty, else length octet, type and digits.
std::string EncodeServiceCentre(const std::string& number);
// The seven octets of a GSM 03.40 time stamp, with its time zone.
std::string EncodeTimestamp(const Timestamp& t);
// Octets of the TPDU (the service-centre part not counted), -1 when the text is no PDU.
int TpduLength(const std::string& pduHex);

struct DeliverFields {
    std::string smsc;
    std::string originator;
    Timestamp serviceCentreTime;
    int pid = 0;
    int dcs = 0;
    bool udhi = false;            // the user data begins with a header
    bool statusReported = false;  // TP-SRI: the sender asked for a status report
    int udl = 0;                  // TP-UDL as it goes into the PDU (septets or octets)
    std::string userData;         // TP-UD as hexadecimal text, header included
};

struct StatusReportFields {
    std::string smsc;
    int reference = 0;  // TP-MR of the reported message
    std::string recipient;
    Timestamp serviceCentreTime;
    Timestamp dischargeTime;
    int status = 0;  // TP-ST, 0 delivered
};

std::string BuildDeliver(const DeliverFields& fields);
// A plain 7-bit text message; text is Windows-1252, packed by the GSM default alphabet.
DeliverFields MakeTextDeliver(const std::string& smsc, const std::string& originator,
                              const std::string& text, const Timestamp& serviceCentreTime);
std::string BuildStatusReport(const StatusReportFields& fields);

// A text message as a phone sends it: UCS2 when asked for or when the GSM 7-bit alphabet
// (3GPP 23.038, extension table included) cannot carry it, and, for a long one, cut into
// concatenated parts that each carry a concatenation header.
struct TextRequest {
    std::string originator;
    std::string text;  // UTF-8
    bool ucs2 = false;
    bool concatenated = false;  // false: one message without a header
    int reference = -1;         // of the parts; -1: made from the sender and the text
    bool reference16 = false;   // a 16-bit reference (element 08) rather than 8-bit (00)
    int partSize = 0;           // septets or UTF-16 units per part; 0: as many as fit
    std::vector<int> parts;     // the part numbers that arrive (from 1); empty: all
    int messageClass = -1;      // 0 to 3 (0: flash), -1 none
};

// The most a part carries: 153 septets or 67 UTF-16 units (152 and 66 with a 16-bit
// reference); a single message 160 septets or 70 units.
int MaxUnitsPerMessage(bool ucs2, bool concatenated, bool reference16);

// The SMS-DELIVERs of the message that arrive, in order of their part numbers; false with
// error when the text cannot be sent so (too long, a bad part number, bad UTF-8).
bool MakeTextDelivers(const TextRequest& request, const std::string& smsc,
                      const Timestamp& serviceCentreTime, std::vector<DeliverFields>& out,
                      std::string& error);

}  // namespace atsms::sim

#endif
