// The alphabet table, the character-to-code lookup and the bit-text and hexadecimal helpers.
#include "pdu/GSMAlphabet.h"

#include "text/Hex.h"

namespace atsms {

// GSM 03.38 in Windows-1252, with carriage return at 10, "?" for the Greek capitals, "*" for
// the escape code 27 and "@" at 64, so that every code received shows as some character.
constexpr unsigned char GSMAlphabet[128] = {
    0x40, 0xA3, 0x24, 0xA5, 0xE8, 0xE9, 0xF9, 0xEC,  // 0-7
    0xF2, 0xC7, 0x0D, 0xD8, 0xF8, 0x0D, 0xC5, 0xE5,  // 8-15
    0x3F, 0x5F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,  // 16-23
    0x3F, 0x3F, 0x3F, 0x2A, 0xC6, 0xE6, 0xDF, 0xC9,  // 24-31
    0x20, 0x21, 0x22, 0x23, 0xA4, 0x25, 0x26, 0x27,  // 32-39
    0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,  // 40-47
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,  // 48-55
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,  // 56-63
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,  // 64-71
    0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // 72-79
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,  // 80-87
    0x58, 0x59, 0x5A, 0xC4, 0xD6, 0xD1, 0xDC, 0xA7,  // 88-95
    0xBF, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,  // 96-103
    0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,  // 104-111
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77,  // 112-119
    0x78, 0x79, 0x7A, 0xE4, 0xF6, 0xF1, 0xFC, 0xE0,  // 120-127
};

namespace {

struct CodeTable {
    unsigned char code[256];
};

// The inverse of the alphabet. Characters that stand twice take their own GSM 03.38 code;
// characters that stand nowhere stay 0, the code of "@".
constexpr CodeTable MakeCodeTable() {
    CodeTable table{};
    for (int code = 127; code >= 0; --code) {
        table.code[GSMAlphabet[code]] = static_cast<unsigned char>(code);
    }
    table.code[0x40] = 0;   // "@", also at 64
    table.code[0x0D] = 13;  // carriage return, also at 10
    table.code[0x3F] = 63;  // "?", also at 16 and 18 to 26
    table.code[0x2A] = 42;  // "*", also at 27
    return table;
}

constexpr CodeTable kCodes = MakeCodeTable();

}  // namespace

const unsigned char* GSMCodeTable() {
    return kCodes.code;
}

int CharToGSMCode(char c) {
    return kCodes.code[static_cast<unsigned char>(c)];
}

std::string CharToSeptetBits(char c) {
    const int code = CharToGSMCode(c);
    std::string bits(7, '0');
    for (std::size_t bit = 0; bit < 7; ++bit) {
        if (code & (1 << bit)) {
            bits[6 - bit] = '1';
        }
    }
    return bits;
}

std::string OctetToHex(int value) {
    std::string hex;
    AppendOctetHex(hex, value);
    return hex;
}

std::string OctetBitsToHex(const std::string& bits) {
    int value = 0;
    for (size_t i = 0; i < 8 && i < bits.size(); ++i) {
        if (bits[i] == '1') {
            value |= 0x80 >> i;
        }
    }
    return OctetToHex(value);
}

}  // namespace atsms
