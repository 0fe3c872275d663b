// Telephone numbers as swapped semi-octets: two digits per octet, the second digit first.
#include "pdu/SMSPDU.h"
#include "text/Hex.h"
#include "text/Trim.h"

namespace atsms {

namespace {

// The type of number is bits 6 to 4 of the type octet; 001 is international, whatever the
// numbering plan (0x91, but also 0x97 and the others).
bool IsInternationalType(int type) {
    return type >= 0 && ((type >> 4) & 0x07) == 0x01;
}

// One semi-octet as it appears in a number. F (either case) is the fill of an odd count; A to E
// are the extra codes of a called-party number (* # a b c); anything that is not a hexadecimal
// digit cannot stand for a digit and is left out.
void AppendSemiOctet(std::string& out, char c) {
    const int value = HexDigitValue(c);
    if (value < 0 || value == 0xF) {
        return;
    }
    out += "0123456789*#abc"[value];
}

}  // namespace

int AppendSemiOctets(std::string& hexOut, std::string_view number) {
    number = TrimWhiteSpace(number);
    const size_t pairs = (number.size() + 1) / 2;
    hexOut.reserve(hexOut.size() + 2 * pairs);
    for (size_t i = 0; i < number.size(); i += 2) {
        hexOut += i + 1 < number.size() ? number[i + 1] : 'F';
        hexOut += number[i];
    }
    return static_cast<int>(pairs);
}

int EncodeSemiOctets(std::string& hexOut, std::string number) {
    return AppendSemiOctets(hexOut, number);
}

void DecodeSemiOctetsFrom(std::string_view digits, int type, std::string& out) {
    DecodeAddressDigits(digits, digits.size(), type, out);
}

void DecodeAddressDigits(std::string_view digits, std::size_t count, int type, std::string& out) {
    out.clear();
    if (IsInternationalType(type)) {
        out += '+';
    }
    // Semi-octet k stands in character k + 1 for even k and k - 1 for odd k; a lone character
    // at the end stands for itself.
    for (std::size_t k = 0; k < count && k < digits.size(); ++k) {
        const std::size_t at = k % 2 == 0 && k + 1 < digits.size() ? k + 1 : k - k % 2;
        AppendSemiOctet(out, digits[at]);
    }
}

void DecodeSemiOctets(std::string digits, int type, std::string& out) {
    DecodeSemiOctetsFrom(digits, type, out);
}

}  // namespace atsms
