// Reading and writing UTF-8.
#ifndef ATSMS_TEXT_UTF8_H
#define ATSMS_TEXT_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

namespace atsms {

// Stands for a character that a text holds only in part (a surrogate without its other half,
// an odd octet at the end of UCS2 text) or that a code page leaves undefined.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Writes c in UTF-8 at out, which has room for four octets, and returns the end: one to four
// octets. Values that are no Unicode scalar value (surrogates, anything above 10FFFF) are
// written as the replacement character.
constexpr char* WriteUTF8(char* out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = kReplacementCharacter;
    }
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

inline void AppendUTF8(std::string& out, char32_t c) {
    char octets[4] = {};
    out.append(octets, static_cast<std::size_t>(WriteUTF8(octets, c) - octets));
}

// Reads the well-formed UTF-8 character that starts at pos into c and moves pos past it.
// False, with pos and c left alone, for a bad or truncated sequence, an overlong form, a
// surrogate or a value above U+10FFFF.
bool ReadUtf8Character(std::string_view utf8, std::size_t& pos, char32_t& c);

// The code points of a UTF-8 text; false (out left alone) for malformed input.
bool DecodeUtf8(std::string_view utf8, std::u32string& out);

}  // namespace atsms

#endif
