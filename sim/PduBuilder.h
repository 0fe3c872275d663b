// Builds the PDUs that the network would put into the modem's storage: SMS-DELIVER and
// SMS-STATUS-REPORT, as hexadecimal text with the service-centre part in front.
#ifndef ATSMS_SIM_PDU_BUILDER_H
#define ATSMS_SIM_PDU_BUILDER_H

#include <string>

#include "sim/Clock.h"

namespace atsms::sim {

// An address field (length, type, value). "+digits" is international (type 91), digits,
// "*" and "#" are unknown type (81), anything else is alphanumeric (type D0, 7-bit packed).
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

}  // namespace atsms::sim

#endif
