#include "cli/Utf8.h"

#include <algorithm>
#include <cstdio>

#include "pdu/GSMAlphabet.h"

namespace atsms::cli {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of the bytes 0x80 to 0x9F; 0 marks the unassigned ones.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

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

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int ToWindows1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == cp) {
            return 0x80 + i;
        }
    }
    return -1;
}

char32_t FromWindows1252(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        const char32_t cp = kHighControls[byte - 0x80];
        return cp != 0 ? cp : kReplacement;
    }
    return byte;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        AppendUtf8(out, FromWindows1252(static_cast<unsigned char>(c)));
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
        const int byte = ToWindows1252(cp);
        result += byte < 0 ? substitute : static_cast<char>(byte);
    }
    out = std::move(result);
    return true;
}

bool GsmCanCarry(char32_t cp) {
    const int byte = ToWindows1252(cp);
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
    AppendUtf8(out, cp);
    out += "\" (";
    out += code;
    out += ')';
    return out;
}

}  // namespace atsms::cli
