// A UTF-8 text as the units that carry it in a short message, and the cutting of those units
// into the parts of a concatenated message.
#ifndef ATSMS_PDU_TEXT_SPLITTER_H
#define ATSMS_PDU_TEXT_SPLITTER_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace atsms {

// The alphabet asked for: the 7-bit one when every character has a code there, else UCS2;
// the 7-bit one only; UCS2 only. The same values as atsms::SMS_ENCODING_AUTO, _GSM7, _UCS2.
enum : int {
    kEncodingAuto = 0,
    kEncodingGSM7 = 1,
    kEncodingUCS2 = 2,
};

// Why a text cannot be sent.
enum : int {
    kTextOK = 0,
    kTextInvalidUTF8 = 1,   // not well-formed UTF-8
    kTextNotGSM7 = 2,       // the 7-bit alphabet was asked for and a character is not in it
    kTextTooManyParts = 3,  // more than kMostParts parts
};

inline constexpr std::size_t kMostParts = 255;

struct CodedText {
    int alphabet = 0;  // kAlphabetGSM7 or kAlphabetUCS2 (DataCoding.h)
    // GSM 7-bit codes (the escape and its code for a character of the extension table), or
    // UTF-16 units (a surrogate pair for a character beyond the basic plane).
    std::vector<std::uint16_t> units;
};

// Codes utf8 in the alphabet that encoding asks for; kTextOK, kTextInvalidUTF8 or
// kTextNotGSM7.
int CodeText(std::string_view utf8, int encoding, CodedText& out);

// Units [begin, end) of the coded text.
struct TextPart {
    std::size_t begin;
    std::size_t end;
};

// The units that one message carries: 160 septets or 70 UTF-16 units alone, fewer beside a
// concatenation header of headerOctets octets (its length octet included): 153 septets (with
// fill bits up to the septet boundary) or 67 units beside the 6 octets of an 8-bit reference.
std::size_t UnitsPerMessage(int alphabet, std::size_t headerOctets);

// The octets of the concatenation header, its length octet included: 6 for an 8-bit
// reference, 7 for a 16-bit one.
std::size_t ConcatenationHeaderOctets(bool reference16);

// One part when the whole text fits into one message, else parts as long as the header
// allows, cut so that an escape and its code, or a surrogate pair, stay together. An empty
// text is one empty part. kTextOK, or kTextTooManyParts (parts then holds the first
// kMostParts + 1).
int SplitText(const CodedText& text, bool reference16, std::vector<TextPart>& parts);

}  // namespace atsms

#endif
