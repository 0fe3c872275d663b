// Unicode characters in the narrow Windows-1252 texts of the interface.
#ifndef ATSMS_PDU_WINDOWS_1252_H
#define ATSMS_PDU_WINDOWS_1252_H

namespace atsms {

// The Windows-1252 byte (0 to 255) of c, or -1 when Windows-1252 does not hold c. The C1
// controls (80 to 9F) count as not held: Windows-1252 has printable characters there, and
// leaves five of its bytes undefined.
int UnicodeToWindows1252(char32_t c);

// The character of a Windows-1252 byte; U+FFFD for the five undefined bytes.
char32_t Windows1252ToUnicode(unsigned char byte);

}  // namespace atsms

#endif
