// Reading and writing hexadecimal text: digits, octets and the pieces of PDU text.
#ifndef ATSMS_TEXT_HEX_H
#define ATSMS_TEXT_HEX_H

#include <cstdio>
#include <string>
#include <string_view>

#include "text/Trim.h"

namespace atsms {

// Value of each 8-bit character as a hexadecimal digit in either case, -1 for any other.
struct HexDigitTable {
    signed char value[256];
};

constexpr HexDigitTable MakeHexDigitTable() {
    HexDigitTable table{};
    for (int c = 0; c < 256; ++c) {
        table.value[c] = -1;
    }
    for (int digit = 0; digit < 10; ++digit) {
        table.value['0' + digit] = static_cast<signed char>(digit);
    }
    for (int digit = 0; digit < 6; ++digit) {
        table.value['A' + digit] = static_cast<signed char>(10 + digit);
        table.value['a' + digit] = static_cast<signed char>(10 + digit);
    }
    return table;
}

inline constexpr HexDigitTable kHexDigits = MakeHexDigitTable();

inline int HexDigitValue(char c) {
    return kHexDigits.value[static_cast<unsigned char>(c)];
}

// Reads a piece of PDU text (an octet: its first two characters, fewer at the end of the text)
// as a hexadecimal number: leading white space is skipped, then the digits up to the first other
// character count. Returns false and leaves value alone when no digit is found. No sign is
// accepted, so a value read from an octet is always 0 to 255.
inline bool ReadHexPiece(std::string_view piece, int& value) {
    piece = piece.substr(0, 2);
    if (piece.size() == 2) {  // the common case: two digits
        const int high = HexDigitValue(piece[0]);
        const int low = HexDigitValue(piece[1]);
        if ((high | low) >= 0) {
            value = high * 16 + low;
            return true;
        }
    }
    size_t i = 0;
    while (i < piece.size() && IsWhiteSpace(piece[i])) {
        ++i;
    }
    int result = 0;
    bool any = false;
    for (; i < piece.size(); ++i) {
        const int digit = HexDigitValue(piece[i]);
        if (digit < 0) {
            break;
        }
        result = result * 16 + digit;
        any = true;
    }
    if (any) {
        value = result;
    }
    return any;
}

inline char UpperHexDigit(unsigned nibble) {
    return "0123456789ABCDEF"[nibble & 0xF];
}

inline char LowerHexDigit(unsigned nibble) {
    return "0123456789abcdef"[nibble & 0xF];
}

// Appends what OctetToHex gives for value: "0%X" below 16, "%X" otherwise.
inline void AppendOctetHex(std::string& out, int value) {
    if (value >= 0 && value <= 0xFF) {
        out += UpperHexDigit(static_cast<unsigned>(value) >> 4);
        out += UpperHexDigit(static_cast<unsigned>(value));
        return;
    }
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, value < 16 ? "0%X" : "%X",
                                static_cast<unsigned>(value));
    if (n > 0) {
        out.append(buffer, static_cast<size_t>(n));
    }
}

// Reads the octets that hex holds into out, at most maxOctets of them, and returns how many it
// read. Octet data has no use for a broken piece, so reading ends at the first pair that is not
// two hexadecimal digits.
inline std::size_t ReadOctetsFromHex(std::string_view hex, unsigned char* out,
                                     std::size_t maxOctets) {
    std::size_t count = 0;
    for (; count < maxOctets && 2 * count + 1 < hex.size(); ++count) {
        const int high = HexDigitValue(hex[2 * count]);
        const int low = HexDigitValue(hex[2 * count + 1]);
        if ((high | low) < 0) {
            break;
        }
        out[count] = static_cast<unsigned char>(high * 16 + low);
    }
    return count;
}

// Appends the octets (characters 0 to 255) as upper-case hexadecimal text.
inline void AppendHexOfOctets(std::string& out, std::string_view octets) {
    out.reserve(out.size() + 2 * octets.size());
    for (const char c : octets) {
        const unsigned octet = static_cast<unsigned char>(c);
        out += UpperHexDigit(octet >> 4);
        out += UpperHexDigit(octet);
    }
}

}  // namespace atsms

#endif
