// Packing of GSM 7-bit codes eight into seven octets, and back, on hexadecimal text.
#include <algorithm>
#include <cstdint>

#include "pdu/GSMAlphabet.h"
#include "text/Hex.h"

namespace atsms {

int AppendPackedSeptets(std::string& hexOut, std::string_view text) {
    const size_t octets = (text.size() * 7 + 7) / 8;
    const size_t start = hexOut.size();
    hexOut.resize(start + 2 * octets);
    char* out = &hexOut[0] + start;

    // Septet k takes bits 7k to 7k+6 of the octet string, counted from the lowest bit of the
    // first octet.
    const unsigned char* codes = GSMCodeTable();
    // Eight characters fill exactly seven octets.
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t bits = 0;
        for (size_t k = 0; k < 8; ++k) {
            bits |= static_cast<std::uint64_t>(codes[static_cast<unsigned char>(text[i + k])])
                    << (7 * k);
        }
        for (int k = 0; k < 7; ++k) {
            const unsigned octet = static_cast<unsigned>(bits >> (8 * k));
            *out++ = UpperHexDigit(octet >> 4);
            *out++ = UpperHexDigit(octet);
        }
    }
    std::uint32_t pending = 0;
    int pendingBits = 0;
    for (const char c : text.substr(i)) {
        pending |= static_cast<std::uint32_t>(codes[static_cast<unsigned char>(c)]) << pendingBits;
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

namespace {

struct IdentityTable {
    unsigned char entry[128];
};

constexpr IdentityTable MakeIdentityTable() {
    IdentityTable table{};
    for (int code = 0; code < 128; ++code) {
        table.entry[code] = static_cast<unsigned char>(code);
    }
    return table;
}

constexpr IdentityTable kIdentity = MakeIdentityTable();

// The unpacking itself; each septet goes out as table[septet].
void UnpackSeptetsWith(std::string_view hex, std::string& textOut, int septets,
                       const unsigned char* table) {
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

    const char* const data = hex.data();
    const size_t size = hex.size();
    unsigned value = 0;  // a piece without digits repeats the last octet read
    unsigned carry = 0;
    size_t produced = 0;
    size_t pos = 0;
    while (produced < length) {
        // Seven well-formed octets hold eight whole septets: take them in one go.
        if (length - produced >= 8 && size - pos >= 14) {
            std::uint64_t bits = 0;
            int check = 0;
            for (size_t i = 0; i < 7; ++i) {
                const int high = HexDigitValue(data[pos + 2 * i]);
                const int low = HexDigitValue(data[pos + 2 * i + 1]);
                check |= high | low;
                bits |= static_cast<std::uint64_t>((static_cast<unsigned>(high) << 4) |
                                                   static_cast<unsigned>(low))
                        << (8 * i);
            }
            if (check >= 0) {
                for (size_t k = 0; k < 8; ++k) {
                    out[produced + k] = static_cast<char>(table[(bits >> (7 * k)) & 0x7F]);
                }
                produced += 8;
                pos += 14;
                value = static_cast<unsigned>(bits >> 48);
                continue;
            }
        }
        // j runs 1 to 7 over the octets; the seventh also gives the character its carry holds.
        for (int j = 1; j <= 7 && produced < length; ++j, pos += 2) {
            const int high = pos + 1 < size ? HexDigitValue(data[pos]) : -1;
            const int low = pos + 1 < size ? HexDigitValue(data[pos + 1]) : -1;
            if ((high | low) >= 0) {
                value = static_cast<unsigned>(high * 16 + low);
            } else {
                int piece = static_cast<int>(value);
                ReadHexPiece(hex.substr(pos, 2), piece);
                value = static_cast<unsigned>(piece);
            }
            out[produced++] = static_cast<char>(table[(((value << j) & 0xFF) >> 1) | carry]);
            carry = value >> (8 - j);
        }
        if (produced < length) {
            out[produced++] = static_cast<char>(table[carry]);
        }
        carry = 0;
    }
}

}  // namespace

void UnpackSeptetsFrom(std::string_view hex, std::string& textOut, int septets) {
    UnpackSeptetsWith(hex, textOut, septets, GSMAlphabet);
}

void UnpackSeptetCodesFrom(std::string_view hex, std::string& codesOut, int septets) {
    UnpackSeptetsWith(hex, codesOut, septets, kIdentity.entry);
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
