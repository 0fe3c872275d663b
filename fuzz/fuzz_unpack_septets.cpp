// Unpacks arbitrary text as septets, and packs it as a message text and back.
// Input: two bytes of septet count (signed, little-endian), then the hexadecimal text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pdu/GSMAlphabet.h"
#include "text/Hex.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool InAlphabet(char c) {
    return std::find(std::begin(atsms::GSMAlphabet), std::end(atsms::GSMAlphabet),
                     static_cast<unsigned char>(c)) != std::end(atsms::GSMAlphabet);
}

// Unpacking one piece at a time, as plainly as it can be written, to hold the fast path to.
std::string UnpackPieceByPiece(std::string_view hex, int septets) {
    std::string text;
    int value = 0;
    int carry = 0;
    int j = 0;
    for (std::size_t pos = 0; pos < hex.size() && text.size() < 70000; pos += 2) {
        atsms::ReadHexPiece(hex.substr(pos, 2), value);
        j = j == 7 ? 1 : j + 1;
        text += static_cast<char>(atsms::GSMAlphabet[(((value << j) & 0xFF) >> 1) | carry]);
        carry = value >> (8 - j);
        if (j == 7) {
            text += static_cast<char>(atsms::GSMAlphabet[carry]);
            carry = 0;
        }
    }
    return septets < 0 ? std::string() : text.substr(0, static_cast<std::size_t>(septets));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int septets = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    // A view of the fuzzer's own buffer, so that the address sanitizer sees any over-read.
    const std::string_view hex(reinterpret_cast<const char*>(data) + 2, size - 2);

    std::string text;
    atsms::UnpackSeptetsFrom(hex, text, septets);
    const std::size_t pieces = (hex.size() + 1) / 2;
    const std::size_t expected =
        septets <= 0 ? 0 : std::min(static_cast<std::size_t>(septets), pieces + pieces / 7);
    Check(text.size() == expected);
    Check(text == UnpackPieceByPiece(hex, septets));
    for (const char c : text) {
        Check(InAlphabet(c));
    }

    // The same bytes as a message text: packing and unpacking give each character's table entry.
    std::string packed;
    const int octets = atsms::PackSeptets(packed, std::string(hex));
    Check(packed.size() == 2 * static_cast<std::size_t>(octets));
    Check(static_cast<std::size_t>(octets) == (hex.size() * 7 + 7) / 8);
    std::string back;
    atsms::UnpackSeptets(packed, back, static_cast<int>(hex.size()));
    Check(back.size() == hex.size());
    for (std::size_t i = 0; i < hex.size(); ++i) {
        Check(static_cast<unsigned char>(back[i]) ==
              atsms::GSMAlphabet[atsms::CharToGSMCode(hex[i])]);
    }
    return 0;
}
