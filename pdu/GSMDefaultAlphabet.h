// The GSM 7-bit default alphabet and its extension table as Unicode (3GPP 23.038), for the
// full-fidelity UTF-8 text of a message.
#ifndef ATSMS_PDU_GSM_DEFAULT_ALPHABET_H
#define ATSMS_PDU_GSM_DEFAULT_ALPHABET_H

#include <string>
#include <string_view>

namespace atsms {

// The code that switches the next septet to the extension table.
inline constexpr int kGSMEscape = 27;

// The character of a code of the default alphabet (0 to 127; the escape gives a blank, the
// character shown for an escape that leads nowhere).
char32_t GSMDefaultCharacter(int code);
// The character of a code of the extension table, 0 where the table has none (the character of
// the default alphabet is then shown instead); the code 27 there, the escape to a further
// table, gives a blank.
char32_t GSMExtensionCharacter(int code);

// Appends the UTF-8 text of codes, one GSM 7-bit code (0 to 127) per character: the escape
// takes the next code from the extension table; an escape at the end gives a blank.
void AppendGSMCodesAsUTF8(std::string& out, std::string_view codes);
// Both texts of 7-bit user data in one pass: appends the UTF-8 text of codes to utf8 as
// AppendGSMCodesAsUTF8 does, and turns codes itself into the narrow Windows-1252 text by the
// GSMAlphabet table (one character per code, the escape as "*").
void ConvertGSMCodes(std::string& codes, std::string& utf8);

}  // namespace atsms

#endif
