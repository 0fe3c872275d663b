// Packing of GSM 7-bit codes eight into seven octets, and back, on hexadecimal text.
#include <algorithm>
#include <cstdint>

#include "pdu/GSMAlphabet.h"
#include "pdu/HexText.h"

namespace atsms {

int AppendPackedSeptets(std::string& hexOut, std::string_view text) {
    const size_t octets = (text.size() * 7 + 7) / 8;
    const size_t start = hexOut.size();
    hexOut.resize(start + 2 * octets);
    char* out = &hexOut[0] + start;

    // Septet k takes bits 7k to 7k+6 of the octet string, counted from the lowest bit of the
    // first octet; at most 14 bits are pending at any time.
    std::uint32_t pending = 0;
    int pendingBits = 0;
    for (const char c : text) {
        pending |= static_cast<std::uint32_t>(CharToGSMCode(c)) << pendingBits;
        pendingBits += 7;
        if (pendingBits >= 8) {
            *out++ = UpperHexDigit(pending >> 4);
            *out++ = UpperHexDigit(pending);
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    if (pendingBits > 0) {  // the last octet, its top bits filled with 0
        *out++ = UpperHexDigit(pending >> 4);
        *out++ = UpperHexDigit(pending);
    }
    return static_cast<int>(octets);
}

int PackSeptets(std::string& hexOut, const std::string& text) {
    if (&hexOut == &text) {
        std::string packed;
        const int octets = AppendPackedSeptets(packed, text);
        hexOut.swap(packed);
        return octets;
    }
    hexOut.clear();
    return AppendPackedSeptets(hexOut, text);
}

void UnpackSeptetsFrom(std::string_view hex, std::string& textOut, int septets) {
    textOut.clear();
    if (septets <= 0) {
        return;
    }
    // Every piece of (up to) two characters gives one character, every seventh a second one;
    // nothing past the septet count is built.
    const size_t pieces = (hex.size() + 1) / 2;
    const size_t length = std::min(static_cast<size_t>(septets), pieces + pieces / 7);
    textOut.resize(length);
    char* out = &textOut[0];

    int value = 0;  // a piece without digits repeats the last octet read
    unsigned carry = 0;
    int j = 0;
    size_t produced = 0;
    for (size_t pos = 0; produced < length; pos += 2) {
        ReadHexPiece(hex.substr(pos, 2), value);
        j = j == 7 ? 1 : j + 1;
        const unsigned octet = static_cast<unsigned>(value);
        out[produced++] = static_cast<char>(GSMAlphabet[(((octet << j) & 0xFF) >> 1) | carry]);
        carry = octet >> (8 - j);
        if (j == 7) {
            if (produced < length) {
                out[produced++] = static_cast<char>(GSMAlphabet[carry]);
            }
            carry = 0;
        }
    }
}

void UnpackSeptets(const std::string& hex, std::string& textOut, int septets) {
    if (&hex == &textOut) {
        std::string text;
        UnpackSeptetsFrom(hex, text, septets);
        textOut.swap(text);
        return;
    }
    UnpackSeptetsFrom(hex, textOut, septets);
}

}  // namespace atsms
