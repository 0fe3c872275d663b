// What info shows of the equipment's identity, as gammu does: IMEI (AT+CGSN), IMSI (AT+CIMI),
// ICCID (the first of the usual commands the modem answers), the firmware (AT+CGMR), and the
// service centre (AT+CSCA?) decoded where the modem reports it in UCS2 hexadecimal.
#ifndef ATSMS_CLI_MODEM_IDENTITY_H
#define ATSMS_CLI_MODEM_IDENTITY_H

#include <atsms/GSMModem.h>

#include <optional>
#include <string>

#include "cli/Json.h"

namespace atsms::cli {

// The digits of an identity answer ("356938035643809", "+CGSN: 356938035643809",
// "+CGSN: "3569..."""); nullopt when its information line holds none.
std::optional<std::string> IdentityDigitsOf(const std::string& answer);
// The ICCID of an answer to AT+CCID, AT+ICCID, AT^ICCID? or AT+QCCID ("+CCID: 8949...", a
// trailing fill F dropped), or of AT+CRSM=176,12258,0,0,10 (swapped semi-octets).
std::optional<std::string> IccidOf(const std::string& answer);
// The text of the first information line (the firmware of AT+CGMR), its "+CGMR:" dropped.
std::optional<std::string> FirmwareOf(const std::string& answer);
// The character set of a "+CSCS:" answer ("UCS2"); "" when there is none.
std::string CharacterSetOf(const std::string& answer);
// The address of a "+CSCA:" answer, decoded from UCS2 hexadecimal when the character set is
// UCS2 or the address can only be that ("002B00340039..."); "" for an empty one, nullopt when
// there is no "+CSCA:" line.
std::optional<std::string> ServiceCentreOf(const std::string& answer,
                                           const std::string& characterSet);

// imei, imsi, iccid, firmware and smsc, each left out when the modem refuses its command.
JsonFields ModemIdentityFields(CGSMModem& modem);

}  // namespace atsms::cli

#endif
