// Alphanumeric addresses (3GPP 23.040, type of number 101).
#include "pdu/AlphanumericAddress.h"

#include "pdu/GSMAlphabet.h"  // UnpackSeptetCodesFrom
#include "pdu/GSMDefaultAlphabet.h"

namespace atsms {

bool IsAlphanumericAddressType(int type) {
    return type >= 0 && (type & 0x70) == 0x50;
}

void DecodeAlphanumericAddress(std::string_view digits, int semiOctets, std::string& windows1252,
                               std::string& utf8) {
    utf8.clear();
    UnpackSeptetCodesFrom(digits, windows1252, semiOctets * 4 / 7);
    ConvertGSMCodes(windows1252, utf8);
}

}  // namespace atsms
