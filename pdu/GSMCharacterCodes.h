// Unicode characters into the GSM 7-bit default alphabet and its extension table (3GPP
// 23.038), the way back of GSMDefaultAlphabet.
#ifndef ATSMS_PDU_GSM_CHARACTER_CODES_H
#define ATSMS_PDU_GSM_CHARACTER_CODES_H

namespace atsms {

// The septets that carry one character: a code of the default alphabet, or the escape and a
// code of the extension table. A count of 0: the character is in neither table.
struct GSMCodes {
    unsigned char count;
    unsigned char code[2];
};

// Only exact characters are taken: no look-alikes (a "ç" is not the "Ç" of code 9), and none
// of the blanks shown for an escape.
GSMCodes GSMCodesOf(char32_t c);
// The same for the characters U+0000 to U+00FF, a table indexed by the character, for coders
// that read one octet of UTF-8 at a time.
const GSMCodes* GSMCodesOfFirst256();

}  // namespace atsms

#endif
