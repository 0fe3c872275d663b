// What the data coding scheme of a short message says about its user data: the alphabet and
// the message class (3GPP 23.038 coding groups).
#ifndef ATSMS_PDU_DATA_CODING_H
#define ATSMS_PDU_DATA_CODING_H

namespace atsms {

// How the user data is to be read.
enum : int {
    kAlphabetGSM7 = 0,   // GSM 7-bit default alphabet, packed septets
    kAlphabet8Bit = 1,   // 8-bit data
    kAlphabetUCS2 = 2,   // UCS2 (UTF-16 big-endian)
    kAlphabetOther = 3,  // compressed, or the reserved alphabet of the general group
};

struct DataCoding {
    int alphabet = kAlphabetGSM7;
    int messageClass = -1;  // 0 to 3 (0: flash), -1 when the scheme gives none
};

// The alphabet and class of a data coding scheme octet. A scheme that could not be read (-1,
// or anything outside 0 to 255) is taken as the GSM 7-bit alphabet without a class.
DataCoding GetDataCoding(int dataCodingScheme);

// The octets that the user data spans for a TP-UDL of userDataLength: septets packed for the
// 7-bit alphabet, octets for the others; -1 when the length was not read.
int GetUserDataOctets(int alphabet, int userDataLength);

}  // namespace atsms

#endif
