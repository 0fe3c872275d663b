// Addresses whose type of number is alphanumeric (a sender such as "MyBank"): GSM 7-bit text
// packed into the digits field.
#ifndef ATSMS_PDU_ALPHANUMERIC_ADDRESS_H
#define ATSMS_PDU_ALPHANUMERIC_ADDRESS_H

#include <string>
#include <string_view>

namespace atsms {

// Whether a type-of-address octet has the alphanumeric type of number (bits 6 to 4: 101), as
// D0 has. An unread type (-1) is not alphanumeric.
bool IsAlphanumericAddressType(int type);

// Unpacks the digits field of an alphanumeric address: digits is its hexadecimal text, and
// semiOctets the address length, which counts the useful semi-octets, so the text has
// semiOctets * 4 / 7 characters. windows1252 receives the text by the alphabet table of the
// narrow texts, utf8 the text by the default alphabet and its extension table.
void DecodeAlphanumericAddress(std::string_view digits, int semiOctets, std::string& windows1252,
                               std::string& utf8);

}  // namespace atsms

#endif
