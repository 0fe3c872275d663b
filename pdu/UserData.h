// The user data of an SMS-DELIVER or SMS-SUBMIT: its alphabet, its header and its text.
#ifndef ATSMS_PDU_USER_DATA_H
#define ATSMS_PDU_USER_DATA_H

#include <string_view>

namespace atsms {

class CSMSPDU;

// Decodes the user data whose hexadecimal text starts hex (anything may follow it) by the
// first octet, data coding scheme and user-data length already in pdu. Sets m_nAlphabet,
// m_nMessageClass, the concatenation fields, m_strText, m_strTextUTF8 and m_strUserDataHex,
// which the caller has emptied. A header (TP-UDHI) is skipped and its concatenation element
// read; a 7-bit text starts at the septet boundary after the header. Reads only as far as the
// user-data length reaches, and never past the end of hex.
void DecodeUserData(CSMSPDU& pdu, std::string_view hex);

}  // namespace atsms

#endif
