#include "cli/Utf8.h"

#include <algorithm>
#include <cstdio>

#include "pdu/GSMAlphabet.h"

namespace atsms::cli {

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
