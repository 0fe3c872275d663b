// C-style escapes: bytes shown readably in logs and transcripts, and escaped text resolved
// into the bytes it stands for.
#ifndef ATSMS_TEXT_ESCAPE_H
#define ATSMS_TEXT_ESCAPE_H

#include <string>
#include <string_view>

namespace atsms {

// How EscapeForLog shows the bytes from 80 to FF.
enum class HighBytes {
    kAsHex,          // \xHH, like the control bytes
    kAsWindows1252,  // the Windows-1252 character, in UTF-8
};

// Shows \r, \n and \t by name, a backslash as "\\", the other control bytes (below 20, and
// 7F) as \xHH, and the bytes from 80 up as high asks.
std::string EscapeForLog(std::string_view bytes, HighBytes high);

// Resolves \r \n \t \\ \" \e (ESC) \z (Ctrl-Z) and \xHH; other escapes keep the character.
std::string Unescape(std::string_view text);

}  // namespace atsms

#endif
