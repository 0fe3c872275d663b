#include "sim/TextCoding.h"

#include <cstdio>

#include "pdu/GSMAlphabet.h"

namespace atsms::sim {

namespace {

// The default alphabet, code by code; the escape (27) has no character of its own.
constexpr char32_t kDefault[128] = {
    U'@', U'£', U'$', U'¥', U'è', U'é', U'ù', U'ì', U'ò', U'Ç',  U'\n', U'Ø', U'ø', U'\r', U'Å',
    U'å', U'Δ', U'_', U'Φ', U'Γ', U'Λ', U'Ω', U'Π', U'Ψ', U'Σ',  U'Θ',  U'Ξ', 0,    U'Æ',  U'æ',
    U'ß', U'É', U' ', U'!', U'"', U'#', U'¤', U'%', U'&', U'\'', U'(',  U')', U'*', U'+',  U',',
    U'-', U'.', U'/', U'0', U'1', U'2', U'3', U'4', U'5', U'6',  U'7',  U'8', U'9', U':',  U';',
    U'<', U'=', U'>', U'?', U'¡', U'A', U'B', U'C', U'D', U'E',  U'F',  U'G', U'H', U'I',  U'J',
    U'K', U'L', U'M', U'N', U'O', U'P', U'Q', U'R', U'S', U'T',  U'U',  U'V', U'W', U'X',  U'Y',
    U'Z', U'Ä', U'Ö', U'Ñ', U'Ü', U'§', U'¿', U'a', U'b', U'c',  U'd',  U'e', U'f', U'g',  U'h',
    U'i', U'j', U'k', U'l', U'm', U'n', U'o', U'p', U'q', U'r',  U's',  U't', U'u', U'v',  U'w',
    U'x', U'y', U'z', U'ä', U'ö', U'ñ', U'ü', U'à',
};

struct Extension {
    char32_t character;
    std::uint16_t code;
};

constexpr Extension kExtension[] = {
    {U'\f', 0x0A}, {U'^', 0x14}, {U'{', 0x28}, {U'}', 0x29}, {U'\\', 0x2F},
    {U'[', 0x3C},  {U'~', 0x3D}, {U']', 0x3E}, {U'|', 0x40}, {U'€', 0x65},
};

constexpr std::uint16_t kEscape = 27;

std::string Hex(char32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

bool EncodeGsm7(const std::u32string& text, CodedText& out, std::string& error) {
    out.clear();
    for (const char32_t c : text) {
        bool found = false;
        for (std::uint16_t code = 0; code < 128 && !found; ++code) {
            if (code != kEscape && kDefault[code] == c) {
                out.push_back({code});
                found = true;
            }
        }
        for (const Extension& e : kExtension) {
            if (!found && e.character == c) {
                out.push_back({kEscape, e.code});
                found = true;
            }
        }
        if (!found) {
            error = "the GSM alphabet has no U+" + Hex(c);
            return false;
        }
    }
    return true;
}

void EncodeUcs2(const std::u32string& text, CodedText& out) {
    out.clear();
    for (const char32_t c : text) {
        if (c < 0x10000) {
            out.push_back({static_cast<std::uint16_t>(c)});
        } else {
            const char32_t v = c - 0x10000;
            out.push_back({static_cast<std::uint16_t>(0xD800 + (v >> 10)),
                           static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF))});
        }
    }
}

std::vector<std::uint16_t> Flatten(const CodedText& text) {
    std::vector<std::uint16_t> units;
    for (const auto& character : text) {
        units.insert(units.end(), character.begin(), character.end());
    }
    return units;
}

std::string PackGsm7UserData(const std::vector<std::uint8_t>& header,
                             const std::vector<std::uint16_t>& codes, int& udl) {
    const std::size_t headerSeptets = (header.size() * 8 + 6) / 7;
    const std::size_t septets = headerSeptets + codes.size();
    std::vector<std::uint8_t> octets((septets * 7 + 7) / 8, 0);
    for (std::size_t i = 0; i < header.size(); ++i) {
        octets[i] = header[i];
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::size_t bit = (headerSeptets + i) * 7;
        const unsigned value = codes[i] & 0x7Fu;
        octets[bit / 8] = static_cast<std::uint8_t>(octets[bit / 8] | (value << (bit % 8)));
        if (bit % 8 > 1 && bit / 8 + 1 < octets.size()) {
            octets[bit / 8 + 1] =
                static_cast<std::uint8_t>(octets[bit / 8 + 1] | (value >> (8 - bit % 8)));
        }
    }
    udl = static_cast<int>(septets);
    std::string hex;
    for (std::uint8_t o : octets) {
        hex += OctetToHex(o);
    }
    return hex;
}

std::string Ucs2UserData(const std::vector<std::uint8_t>& header,
                         const std::vector<std::uint16_t>& units, int& udl) {
    std::string hex;
    for (std::uint8_t o : header) {
        hex += OctetToHex(o);
    }
    for (std::uint16_t u : units) {
        hex += OctetToHex(u >> 8);
        hex += OctetToHex(u & 0xFF);
    }
    udl = static_cast<int>(header.size() + 2 * units.size());
    return hex;
}

}  // namespace atsms::sim
