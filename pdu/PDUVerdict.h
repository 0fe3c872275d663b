// Whether a PDU as a modem hands it over can be read: the one verdict that every path which
// decodes a received PDU goes by, so that nothing cut short or corrupt is handed over (and
// then deleted) as if it were a message.
#ifndef ATSMS_PDU_PDU_VERDICT_H
#define ATSMS_PDU_PDU_VERDICT_H

#include <string_view>

namespace atsms {

// The verdict on a PDU (CSMSPDU::m_nVerdict, CheckPDU).
enum : int {
    kPDUReadable = 0,
    kPDUOddLength = 1,       // the run of hexadecimal digits has an odd length
    kPDUCutShort = 2,        // it is shorter than a length inside it claims
    kPDUAddressTooLong = 3,  // an address of more than 20 digits
    kPDUBadTimestamp = 4,    // a date or time semi-octet of a time stamp is not a decimal digit
    kPDUReservedType = 5,    // TP-MTI is the reserved value 11 (an erased record of FF octets)
};

// The run of hexadecimal digits at the start of text: the PDU itself. Nothing behind it (the
// line end, the final result, a stray quote some phones append) belongs to the PDU.
std::string_view LeadingHexRun(std::string_view text);

// The verdict on the PDU at the start of text (service-centre part first), as Decode gives it.
int CheckPDU(std::string_view text);

// What is wrong with a PDU of that verdict, for people ("it is cut short"); "" when readable.
const char* PDUVerdictText(int verdict);

// The longest address, in digits (semi-octets), that 3GPP 23.040 allows.
inline constexpr int kMostAddressDigits = 20;

// Whether the 14 characters of a time stamp have decimal digits for the date and the time; the
// time zone is not looked at (one that is not decimal only has no ISO form).
bool HasDecimalDateAndTime(std::string_view stamp);

// Whether user data of userDataLength (TP-UDL, septets for the 7-bit alphabet) fits in the
// hexadecimal text hex, and so does its header when hasHeader: its length octet and each of its
// information elements within it.
bool UserDataFits(std::string_view hex, int alphabet, int userDataLength, bool hasHeader);

}  // namespace atsms

#endif
