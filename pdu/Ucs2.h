// UCS2 user data (UTF-16 big-endian, surrogate pairs included) as text.
#ifndef ATSMS_PDU_UCS2_H
#define ATSMS_PDU_UCS2_H

#include <string>
#include <string_view>

namespace atsms {

// Decodes octets (characters 0 to 255, two per 16-bit unit, high octet first) and appends:
// to windows1252 one character per Unicode character, "?" where Windows-1252 lacks it; to utf8
// the full text. A surrogate pair is one character; a surrogate without its partner and an odd
// octet at the end are each one character U+FFFD ("?" in Windows-1252).
void AppendUCS2Text(std::string_view octets, std::string& windows1252, std::string& utf8);

}  // namespace atsms

#endif
