// Windows-1252, the code page of the library's narrow texts, and its conversions to and from
// Unicode and UTF-8.
#ifndef ATSMS_TEXT_WINDOWS_1252_H
#define ATSMS_TEXT_WINDOWS_1252_H

#include <cstddef>
#include <string>
#include <string_view>

namespace atsms {

namespace windows1252 {

// The characters that Windows-1252 has at 80 to 9F, where Latin-1 has its C1 controls;
// 0 at 81, 8D, 8F, 90 and 9D, which stand for none.
inline constexpr char32_t kAt80To9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// The reverse of kAt80To9F as a direct lookup: the characters above U+00FF that it holds lie
// in four 256-character pages (01, 02, 20 and 21), so a page index for U+0000 to U+21FF picks
// one of four small tables of bytes, 0 for none. Built from kAt80To9F so that the two cannot
// disagree.
inline constexpr std::size_t kPageCount = 0x22;
inline constexpr std::size_t kHeldPages = 4;

struct ReverseTable {
    unsigned char pageIndex[kPageCount] = {};  // 0: no character of the page is held
    unsigned char bytes[kHeldPages + 1][256] = {};
};

constexpr ReverseTable MakeReverseTable() {
    ReverseTable table;
    unsigned char used = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const char32_t c = kAt80To9F[i];
        if (c == 0) {
            continue;
        }
        const std::size_t page = c >> 8;
        if (table.pageIndex[page] == 0) {
            table.pageIndex[page] = ++used;
        }
        table.bytes[table.pageIndex[page]][c & 0xFF] = static_cast<unsigned char>(0x80 + i);
    }
    return table;
}

inline constexpr ReverseTable kReverse = MakeReverseTable();

}  // namespace windows1252

// The Windows-1252 byte (0 to 255) of c, or -1 when Windows-1252 does not hold c. The C1
// controls (80 to 9F) count as not held: Windows-1252 has printable characters there, and
// leaves five of its bytes undefined. Inline: decoders call it for every character.
inline int UnicodeToWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    if (c > 0xFF && (c >> 8) < windows1252::kPageCount) {
        const unsigned char byte =
            windows1252::kReverse.bytes[windows1252::kReverse.pageIndex[c >> 8]][c & 0xFF];
        if (byte != 0) {
            return byte;
        }
    }
    return -1;
}

// The character of a Windows-1252 byte; U+FFFD for the five undefined bytes.
char32_t Windows1252ToUnicode(unsigned char byte);

std::string Windows1252ToUtf8(std::string_view text);

// Characters the code page lacks become substitute; false (out untouched) for bad UTF-8.
bool Utf8ToWindows1252(std::string_view utf8, char substitute, std::string& out);

// For text that may be UTF-8 or already Windows-1252: each well-formed UTF-8 character is
// converted (substitute where the code page lacks it), every other byte is kept as it is.
std::string LenientUtf8ToWindows1252(std::string_view text, char substitute);

}  // namespace atsms

#endif
