#include "text/Utf8.h"

namespace atsms {

bool ReadUtf8Character(std::string_view utf8, std::size_t& pos, char32_t& c) {
    if (pos >= utf8.size()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    std::size_t extra = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        c = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        return false;
    }
    if (pos + extra >= utf8.size()) {
        return false;  // truncated sequence
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(utf8[pos + k]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    c = value;
    pos += extra + 1;
    return true;
}

bool DecodeUtf8(std::string_view utf8, std::u32string& out) {
    std::u32string result;
    result.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t c = 0;
        if (!ReadUtf8Character(utf8, pos, c)) {
            return false;
        }
        result += c;
    }
    out = std::move(result);
    return true;
}

}  // namespace atsms
