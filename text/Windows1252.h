// Windows-1252, the code page of the library's narrow texts, and its conversions to and from
// Unicode and UTF-8.
#ifndef ATSMS_TEXT_WINDOWS_1252_H
#define ATSMS_TEXT_WINDOWS_1252_H

#include <string>
#include <string_view>

namespace atsms {

// The Windows-1252 byte (0 to 255) of c, or -1 when Windows-1252 does not hold c. The C1
// controls (80 to 9F) count as not held: Windows-1252 has printable characters there, and
// leaves five of its bytes undefined.
int UnicodeToWindows1252(char32_t c);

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
