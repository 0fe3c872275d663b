// Text conversions at the simulator's edges: UTF-8 from files and the control channel into
// the Windows-1252 bytes the codec packs, and C-style escapes for scripted replies and logs.
#ifndef ATSMS_SIM_TEXT_H
#define ATSMS_SIM_TEXT_H

#include <string>

namespace atsms::sim {

// Characters that Windows-1252 lacks become "?". Bytes that are not valid UTF-8 are kept
// as they are, so Windows-1252 input passes unchanged.
std::string Utf8ToWindows1252(const std::string& utf8);

// Resolves \r \n \t \\ \" \e (ESC) \z (Ctrl-Z) and \xHH; other escapes keep the character.
std::string Unescape(const std::string& text);

// Shows control and non-ASCII bytes as \r, \n, \t, \xHH, and a backslash as "\\".
std::string Escape(const std::string& bytes);

}  // namespace atsms::sim

#endif
