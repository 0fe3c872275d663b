// The verdict on a received PDU: its hexadecimal run, and the lengths inside it against what
// the run holds.
#include "pdu/PDUVerdict.h"

#include "pdu/DataCoding.h"
#include "pdu/SMSPDU.h"
#include "text/Hex.h"

#include <string>

namespace atsms {

std::string_view LeadingHexRun(std::string_view text) {
    return text.substr(0, LeadingHexDigits(text));
}

int CheckPDU(std::string_view text) {
    CSMSPDU pdu;
    pdu.m_strPDU.assign(LeadingHexRun(text));
    pdu.Decode();
    return pdu.m_nVerdict;
}

const char* PDUVerdictText(int verdict) {
    switch (verdict) {
        case kPDUReadable:
            return "";
        case kPDUOddLength:
            return "it has an odd number of hexadecimal digits";
        case kPDUCutShort:
            return "it is shorter than the lengths inside it claim";
        case kPDUAddressTooLong:
            return "it has an address of more than 20 digits";
        case kPDUBadTimestamp:
            return "a date or time in it is not decimal";
        case kPDUReservedType:
            return "its message type is the reserved value 11";
        default:
            return "it cannot be read";
    }
}

bool HasDecimalDateAndTime(std::string_view stamp) {
    if (stamp.size() != 14) {
        return false;
    }
    for (std::size_t at = 0; at < 12; ++at) {
        if (stamp[at] < '0' || stamp[at] > '9') {
            return false;
        }
    }
    return true;
}

bool UserDataFits(std::string_view hex, int alphabet, int userDataLength, bool hasHeader) {
    if (userDataLength < 0) {
        return false;
    }
    const std::size_t octets =
        static_cast<std::size_t>(GetUserDataOctets(alphabet, userDataLength));
    if (hex.size() / 2 < octets) {
        return false;
    }
    // A header in an empty user data is taken as no header: an empty message.
    if (!hasHeader || octets == 0) {
        return true;
    }
    const std::size_t headerOctets =
        1 + static_cast<std::size_t>(HexDigitValue(hex[0]) * 16 + HexDigitValue(hex[1]));
    if (headerOctets > octets) {
        return false;
    }
    // Each information element: its identifier, its length, and that many octets.
    std::size_t at = 1;
    while (at < headerOctets) {
        if (at + 2 > headerOctets) {
            return false;
        }
        const std::size_t length = static_cast<std::size_t>(HexDigitValue(hex[2 * at + 2]) * 16 +
                                                            HexDigitValue(hex[2 * at + 3]));
        at += 2 + length;
    }
    return at == headerOctets;
}

}  // namespace atsms
