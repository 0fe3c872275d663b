// The data coding groups of 3GPP 23.038 for short messages.
#include "pdu/DataCoding.h"

namespace atsms {

DataCoding GetDataCoding(int dataCodingScheme) {
    DataCoding coding;
    if (dataCodingScheme < 0 || dataCodingScheme > 0xFF) {
        return coding;
    }
    const int scheme = dataCodingScheme;
    switch (scheme >> 4) {
        case 0x0:  // general data coding, 00xx and 01xx (marked for automatic deletion)
        case 0x1:
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7: {
            const bool compressed = (scheme & 0x20) != 0;
            const bool hasClass = (scheme & 0x10) != 0;
            const int alphabet = (scheme >> 2) & 0x03;  // 00 7-bit, 01 8-bit, 10 UCS2, 11 reserved
            coding.alphabet = compressed || alphabet == 0x03 ? kAlphabetOther : alphabet;
            coding.messageClass = hasClass ? scheme & 0x03 : -1;
            break;
        }
        case 0xC:  // message waiting indication, discard message
        case 0xD:  // message waiting indication, store message
            coding.alphabet = kAlphabetGSM7;
            break;
        case 0xE:  // message waiting indication, store message, UCS2
            coding.alphabet = kAlphabetUCS2;
            break;
        case 0xF:  // data coding and message class; bit 3 is reserved
            coding.alphabet = (scheme & 0x04) != 0 ? kAlphabet8Bit : kAlphabetGSM7;
            coding.messageClass = scheme & 0x03;
            break;
        default:  // 1000 to 1011, reserved coding groups: "any reserved codings shall be assumed
                  // to be the GSM 7 bit default alphabet" (3GPP 23.038 section 4)
            coding.alphabet = kAlphabetGSM7;
            break;
    }
    return coding;
}

int GetUserDataOctets(int alphabet, int userDataLength) {
    if (userDataLength < 0) {
        return -1;
    }
    if (alphabet == kAlphabetGSM7) {
        return (userDataLength * 7 + 7) / 8;
    }
    return userDataLength;
}

}  // namespace atsms
