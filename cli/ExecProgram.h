// Runs a program for a message: without a shell and without arguments, the message on its
// standard input and its main fields in environment variables, so that no content ever
// stands on a command line.
#ifndef ATSMS_CLI_EXEC_PROGRAM_H
#define ATSMS_CLI_EXEC_PROGRAM_H

#include <string>
#include <utility>
#include <vector>

namespace atsms::cli {

struct ProgramResult {
    bool ran = false;   // the program was started and ended
    int status = -1;    // its exit status; -1 when a signal ended it
    std::string error;  // why it did not run or how it ended
};

// Runs program (a path) with input on its standard input and variables added to the
// environment it inherits, and waits for it to end.
ProgramResult RunProgram(const std::string& program, const std::string& input,
                         const std::vector<std::pair<std::string, std::string>>& variables);

}  // namespace atsms::cli

#endif
