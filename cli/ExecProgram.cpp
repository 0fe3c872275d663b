#include "cli/ExecProgram.h"

#include "programs/ChildSignals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if !defined(_WIN32)
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace atsms::cli {

#if defined(_WIN32)

ProgramResult RunProgram(const std::string& program, const std::string&,
                         const std::vector<std::pair<std::string, std::string>>&) {
    ProgramResult result;
    result.error = "running " + program + " is not supported on Windows";
    return result;
}

#else

ProgramResult RunProgram(const std::string& program, const std::string& input,
                         const std::vector<std::pair<std::string, std::string>>& variables) {
    ProgramResult result;
    // The input goes through an unlinked file, so that a program that does not read it
    // cannot hold this process up.
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        result.error = std::string("cannot make its input file: ") + std::strerror(errno);
        return result;
    }
    if (std::fwrite(input.data(), 1, input.size(), file) != input.size() ||
        std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        result.error = std::string("cannot write its input: ") + std::strerror(errno);
        std::fclose(file);
        return result;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        result.error = std::string("cannot start it: ") + std::strerror(errno);
        std::fclose(file);
        return result;
    }
    if (child == 0) {
        if (dup2(fileno(file), STDIN_FILENO) < 0) {
            _exit(127);
        }
        for (const auto& variable : variables) {
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        }
        // The program starts with the default signals, whatever this process set.
        programs::ResetSignalsForExec();
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execv(program.c_str(), argv);
        const std::string why = "atsms: cannot run " + program + ": " + std::strerror(errno) + "\n";
        const ssize_t ignored = write(STDERR_FILENO, why.data(), why.size());
        static_cast<void>(ignored);
        _exit(127);
    }
    std::fclose(file);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        result.error = std::string("cannot wait for it: ") + std::strerror(errno);
        return result;
    }
    result.ran = true;
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
        if (result.status != 0) {
            result.error = "it ended with status " + std::to_string(result.status);
        }
    } else {
        result.error = "a signal ended it";
    }
    return result;
}

#endif

}  // namespace atsms::cli
