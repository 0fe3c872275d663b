#include "text/Escape.h"

#include "text/Hex.h"
#include "text/Utf8.h"
#include "text/Windows1252.h"

namespace atsms {

std::string EscapeForLog(std::string_view bytes, HighBytes high) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && high == HighBytes::kAsHex)) {
            out += "\\x";
            out += UpperHexDigit(byte >> 4u);
            out += UpperHexDigit(byte);
        } else if (byte < 0x80) {
            out += c;
        } else {
            AppendUTF8(out, Windows1252ToUnicode(byte));
        }
    }
    return out;
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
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

}  // namespace atsms
