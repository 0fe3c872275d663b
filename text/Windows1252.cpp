#include "text/Windows1252.h"

#include "text/Utf8.h"

namespace atsms {

char32_t Windows1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        const char32_t c = windows1252::kAt80To9F[byte - 0x80];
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
