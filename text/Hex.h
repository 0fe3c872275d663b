// Reading and writing hexadecimal text: digits, octets and the pieces of PDU text.
#ifndef ATSMS_TEXT_HEX_H
#define ATSMS_TEXT_HEX_H

#include <cstdint>
#include <cstdio>
#include <cstring>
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
// Whether the eight characters at text are all hexadecimal digits, tested at once on a 64-bit
// word: each byte below 80 plus a constant sets its high bit exactly when the byte is at least
// some value, and no sum carries into the next byte, whatever the byte order.
inline bool AreEightHexDigits(const char* text) {
    std::uint64_t x = 0;
    std::memcpy(&x, text, sizeof x);
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x80 * kOnes;
    if ((x & kHigh) != 0) {
        return false;
    }
    const std::uint64_t lower = x | (0x20 * kOnes);  // letters in lower case
    const std::uint64_t digit = (x + (0x80 - '0') * kOnes) & ~(x + (0x80 - '9' - 1) * kOnes);
    const std::uint64_t letter =
        (lower + (0x80 - 'a') * kOnes) & ~(lower + (0x80 - 'f' - 1) * kOnes);
    return ((digit | letter) & kHigh) == kHigh;
}

// The length of the run of hexadecimal digits that text begins with.
inline std::size_t LeadingHexDigits(std::string_view text) {
    std::size_t digits = 0;
    while (digits + 8 <= text.size() && AreEightHexDigits(text.data() + digits)) {
        digits += 8;
    }
    while (digits < text.size() && HexDigitValue(text[digits]) >= 0) {
        ++digits;
    }
    return digits;
}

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
    // Four octets at a time while their eight digits are whole, computed together on a 64-bit
    // word (little-endian hosts; others take the loop below for all); the loop below reads the
    // rest and stops at a broken pair.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    while (count + 4 <= maxOctets && 2 * count + 8 <= hex.size() &&
           AreEightHexDigits(hex.data() + 2 * count)) {
        std::uint64_t x = 0;
        std::memcpy(&x, hex.data() + 2 * count, sizeof x);
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
        // Each digit's value (its low four bits, 9 more for a letter), then each pair's: the
        // first digit of a pair is the lower byte of its 16-bit lane.
        const std::uint64_t values = (x & (0x0F * kOnes)) + 9 * ((x >> 6) & kOnes);
        const std::uint64_t pairs = ((values & kLowBytes) << 4) | ((values >> 8) & kLowBytes);
        for (std::size_t k = 0; k < 4; ++k) {
            out[count + k] = static_cast<unsigned char>(pairs >> (16 * k));
        }
        count += 4;
    }
#endif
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
