// The GSM 7-bit default alphabet in Windows-1252, and septet packing of user data.
#ifndef ATSMS_PDU_GSM_ALPHABET_H
#define ATSMS_PDU_GSM_ALPHABET_H

#include <string>
#include <string_view>

namespace atsms {

// Index: GSM 7-bit code; entry: the Windows-1252 character that stands for it.
extern const unsigned char GSMAlphabet[128];
// 256 entries; index: the 8-bit value of a character; entry: what CharToGSMCode gives for it.
const unsigned char* GSMCodeTable();

// The GSM code of a character, 0 to 127; characters outside the alphabet give 0 ("@").
int CharToGSMCode(char c);
// Seven "0"/"1" characters: the GSM code of c, most significant bit first.
std::string CharToSeptetBits(char c);
// "0%X" below 16, "%X" otherwise.
std::string OctetToHex(int value);
// Reads the first eight characters of bits as a number ("1" set, anything else clear; the first
// weighs 128) and formats it with OctetToHex.
std::string OctetBitsToHex(const std::string& bits);
// Replaces hexOut with the packed text as hexadecimal; returns the number of octets.
int PackSeptets(std::string& hexOut, const std::string& text);
// Replaces textOut with the text packed in hex, cut to septets characters.
void UnpackSeptets(const std::string& hex, std::string& textOut, int septets);

// The same packing, appended to hexOut (which keeps what it held); returns the octets appended.
int AppendPackedSeptets(std::string& hexOut, std::string_view text);
// UnpackSeptets on a view, for callers that walk a longer text without copying it.
void UnpackSeptetsFrom(std::string_view hex, std::string& textOut, int septets);
// The same unpacking, but each character of codesOut is the septet itself (0 to 127), for
// decoders that read the codes by a table of their own.
void UnpackSeptetCodesFrom(std::string_view hex, std::string& codesOut, int septets);

}  // namespace atsms

#endif
