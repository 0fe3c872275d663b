// The string of a USSD exchange (+CUSD) both ways: an answer decoded by its data coding
// scheme (the cell-broadcast coding groups of 3GPP 23.038) and the TE character set, and a
// code or a reply put into the form the command line takes.
#ifndef ATSMS_PDU_USSD_TEXT_H
#define ATSMS_PDU_USSD_TEXT_H

#include <string>
#include <string_view>

namespace atsms {

// The TE character set (AT+CSCS) as far as a USSD string depends on it.
enum : int {
    kCharsetGSM = 0,     // "GSM", and any set not named below: the GSM 7-bit codes as bytes
    kCharsetIRA = 1,     // "IRA": ASCII
    kCharsetLatin1 = 2,  // "8859-1"
    kCharsetUCS2 = 3,    // "UCS2": four hexadecimal digits per UTF-16 unit
};

// The set of a name as AT+CSCS? reports it (quotes and case do not matter).
int CharsetOf(std::string_view name);

// What a data coding scheme says of a USSD string.
enum : int {
    kUssdGSM7 = 0,          // the 7-bit default alphabet (also reserved groups, and no scheme)
    kUssdGSM7Language = 1,  // the same, the first three characters the language and a CR
    kUssdUCS2 = 2,          // UCS2
    kUssdUCS2Language = 3,  // two octets of packed septets for the language, then UCS2
    kUssdOctets = 4,        // 8-bit data, compressed or otherwise unreadable: no text
};

// The form of a scheme octet; -1 (none given) and values outside 0 to 255 are kUssdGSM7.
int UssdFormOf(int dataCodingScheme);

struct UssdText {
    std::string text;      // UTF-8; for kUssdOctets the string as the modem gave it
    std::string language;  // the language a scheme with one names ("ar"), else empty
};

// Decodes the string of a "+CUSD:" line (its quotes taken off). The form is decided from the
// scheme, the set and the characters, never by trying one form after another:
// - a UCS2 scheme, or a 7-bit one while the set is UCS2: hexadecimal UCS2 when the string is
//   hexadecimal digits of a whole number of units;
// - any other 7-bit string of hexadecimal digits of even length: packed septets (as Huawei
//   modems give them); a final CR that only fills the last octet is dropped;
// - else plain text in the set (GSM codes mapped to Unicode: "{" is "ä").
// The text ends at its first U+0000.
UssdText DecodeUssdString(std::string_view str, int dataCodingScheme, int charset);

// Whether text is a USSD code: one to 182 of the characters 0-9 * # +.
bool IsUssdCode(std::string_view text);

// Puts a UTF-8 code or reply into the form of the command's string under the set: UCS2 hex
// for kCharsetUCS2, else the text itself when it is only letters, digits, blanks and
// punctuation that has the same code in the GSM set and ASCII (and no quote). False (out
// left alone) for a text outside that, or one that is not UTF-8.
bool EncodeUssdString(std::string_view utf8, int charset, std::string& out);

}  // namespace atsms

#endif
