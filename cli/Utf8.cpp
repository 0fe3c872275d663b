#include "cli/Utf8.h"

#include <algorithm>
#include <cstdio>

#include "pdu/GSMAlphabet.h"

namespace atsms::cli {

bool DecodeUtf8(std::string_view utf8, std::u32string& out) {
    std::u32string result;
    result.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra;
        char32_t cp;
        char32_t minimum;
        if (lead < 0x80) {
            result += lead;
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= utf8.size()) {
            return false;  // truncated sequence
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        result += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    out = std::move(result);
    return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        AppendUTF8(out, Windows1252ToUnicode(static_cast<unsigned char>(c)));
    }
    return out;
}

bool Utf8ToWindows1252(std::string_view utf8, char substitute, std::string& out) {
    std::u32string points;
    if (!DecodeUtf8(utf8, points)) {
        return false;
    }
    std::string result;
    result.reserve(points.size());
    for (const char32_t cp : points) {
        const int byte = UnicodeToWindows1252(cp);
        result += byte < 0 ? substitute : static_cast<char>(byte);
    }
    out = std::move(result);
    return true;
}

bool GsmCanCarry(char32_t cp) {
    const int byte = UnicodeToWindows1252(cp);
    if (byte < 0 || cp == U'\n') {
        return false;
    }
    const char c = static_cast<char>(byte);
    return GSMAlphabet[CharToGSMCode(c)] == static_cast<unsigned char>(c);
}

std::vector<char32_t> CharactersGsmCannotCarry(const std::u32string& text) {
    std::vector<char32_t> found;
    for (const char32_t cp : text) {
        if (!GsmCanCarry(cp) && std::find(found.begin(), found.end(), cp) == found.end()) {
            found.push_back(cp);
        }
    }
    return found;
}

std::string DescribeCharacter(char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    const char* name = nullptr;
    switch (cp) {
        case U'\n':
            name = "line feed";
            break;
        case U'\t':
            name = "tab";
            break;
        case U'\r':
            name = "carriage return";
            break;
        default:
            if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
                name = "control character";
            }
    }
    if (name != nullptr) {
        return std::string(name) + " (" + code + ")";
    }
    std::string out = "\"";
    AppendUTF8(out, cp);
    out += "\" (";
    out += code;
    out += ')';
    return out;
}

}  // namespace atsms::cli
