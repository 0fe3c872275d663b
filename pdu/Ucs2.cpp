// UCS2 (UTF-16 big-endian) user data to Windows-1252 and UTF-8 text.
#include "pdu/Ucs2.h"

#include "text/Utf8.h"
#include "text/Windows1252.h"

namespace atsms {

namespace {

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Writes c at narrow (one character) and at utf8; returns the UTF-8 end.
char* WriteCharacter(char32_t c, char* narrow, char* utf8) {
    const int byte = UnicodeToWindows1252(c);
    *narrow = byte < 0 ? '?' : static_cast<char>(byte);
    return WriteUTF8(utf8, c);
}

}  // namespace

void AppendUCS2Text(std::string_view octets, std::string& windows1252, std::string& utf8) {
    const std::size_t units = octets.size() / 2;
    const auto unitAt = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(octets[2 * i]) << 8 |
                                     static_cast<unsigned char>(octets[2 * i + 1]));
    };
    // At most one character per unit and one for an odd octet; each unit takes at most three
    // UTF-8 octets, a pair, which takes four, is two units, and the room for the last write
    // is four octets.
    const std::size_t narrowStart = windows1252.size();
    const std::size_t utf8Start = utf8.size();
    windows1252.resize(narrowStart + units + 1);
    utf8.resize(utf8Start + 3 * units + 4);
    char* narrow = &windows1252[0] + narrowStart;
    char* const utf8Begin = &utf8[0] + utf8Start;
    char* out = utf8Begin;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t c = unitAt(i);
        if (c < 0x80) {  // ASCII, the same in both texts
            *narrow++ = static_cast<char>(c);
            *out++ = static_cast<char>(c);
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < units && IsLowSurrogate(unitAt(i + 1))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(++i) - 0xDC00);
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = kReplacementCharacter;
        }
        out = WriteCharacter(c, narrow++, out);
    }
    if (octets.size() % 2 != 0) {
        out = WriteCharacter(kReplacementCharacter, narrow++, out);
    }
    windows1252.resize(static_cast<std::size_t>(narrow - &windows1252[0]));
    utf8.resize(utf8Start + static_cast<std::size_t>(out - utf8Begin));
}

}  // namespace atsms
