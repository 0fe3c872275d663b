#include "text/Windows1252.h"

#include "text/Utf8.h"

namespace atsms {

namespace {

// The characters that Windows-1252 has at 80 to 9F, where Latin-1 has its C1 controls;
// 0 at 81, 8D, 8F, 90 and 9D, which stand for none.
constexpr char32_t kAt80To9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

}  // namespace

int UnicodeToWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    if (c > 0xFF) {
        for (int i = 0; i < 32; ++i) {
            if (kAt80To9F[i] == c) {
                return 0x80 + i;
            }
        }
    }
    return -1;
}

char32_t Windows1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        const char32_t c = kAt80To9F[byte - 0x80];
        return c != 0 ? c : kReplacementCharacter;
    }
    return byte;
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
    for (const char32_t c : points) {
        const int byte = UnicodeToWindows1252(c);
        result += byte < 0 ? substitute : static_cast<char>(byte);
    }
    out = std::move(result);
    return true;
}

std::string LenientUtf8ToWindows1252(std::string_view text, char substitute) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        if (!ReadUtf8Character(text, pos, c)) {
            out += text[pos++];
            continue;
        }
        const int byte = UnicodeToWindows1252(c);
        out += byte < 0 ? substitute : static_cast<char>(byte);
    }
    return out;
}

}  // namespace atsms
