#include "sim/Text.h"

#include <cstdint>

#include "pdu/HexText.h"
#include "pdu/Windows1252.h"

namespace atsms::sim {

namespace {

char CodePointToWindows1252(std::uint32_t cp) {
    const int byte = UnicodeToWindows1252(static_cast<char32_t>(cp));
    return byte < 0 ? '?' : static_cast<char>(byte);
}

}  // namespace

std::string Utf8ToWindows1252(const std::string& utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
        }
        if (extra == 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::uint32_t cp = c & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!valid) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        out += CodePointToWindows1252(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char e = text[++i];
        switch (e) {
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'e':
                out += '\x1B';
                break;
            case 'z':
                out += '\x1A';
                break;
            case 'x':
                if (i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                    HexDigitValue(text[i + 2]) >= 0) {
                    out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 +
                                             HexDigitValue(text[i + 2]));
                    i += 2;
                } else {
                    out += 'x';
                }
                break;
            default:
                out += e;
                break;
        }
    }
    return out;
}

std::string Escape(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace atsms::sim
