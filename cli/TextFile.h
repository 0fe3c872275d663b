// The text of a message from a file or standard input (send --text-file).
#ifndef ATSMS_CLI_TEXT_FILE_H
#define ATSMS_CLI_TEXT_FILE_H

#include <cstdio>
#include <string>

namespace atsms::cli {

// Reads the whole of path ("-" reads input, which is standard input for the tool) into text,
// without one line end (LF or CR LF) at its very end, which a text editor or echo adds. False
// with the reason in error when it cannot be read.
bool ReadTextFile(const std::string& path, std::FILE* input, std::string& text, std::string& error);

}  // namespace atsms::cli

#endif
