// Telephone numbers as swapped semi-octets: two digits per octet, the second digit first.
#include "pdu/SMSPDU.h"
#include "text/Hex.h"
#include "text/Trim.h"

namespace atsms {

namespace {

constexpr int kInternationalType = 0x91;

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
    out.clear();
    if (type == kInternationalType) {
        out += '+';
    }
    for (size_t i = 0; i < digits.size(); i += 2) {
        if (i + 1 < digits.size()) {
            AppendSemiOctet(out, digits[i + 1]);
        }
        AppendSemiOctet(out, digits[i]);
    }
}

void DecodeSemiOctets(std::string digits, int type, std::string& out) {
    DecodeSemiOctetsFrom(digits, type, out);
}

}  // namespace atsms
