// atsms: send and receive SMS through a GSM modem from the command line.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandTable.h"
#include "cli/Commands.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Secrets.h"

int main(int argc, char** argv) {
    using namespace atsms::cli;
#if !defined(_WIN32)
    // A closed pipe then fails the write (EPIPE), which is reported, instead of ending the
    // program without a word.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParseResult parsed = ParseCommandLine(args, ProcessEnvironment);
    Output output(parsed.invocation.global.json, stdout, stderr);
    if (parsed.kind == ParseResult::Kind::Help || parsed.kind == ParseResult::Kind::Version) {
        output.Text(parsed.text);
        return output.Finish(0);
    }
    if (parsed.kind == ParseResult::Kind::Usage) {
        return output.Finish(output.UsageError(parsed.text));
    }
    Secrets secrets;
    if (parsed.invocation.command->talksToModem) {
        std::string error;
        std::vector<std::string> warnings;
        const bool loaded = LoadSecrets(parsed.invocation.global.secretFiles, ProcessEnvironment,
                                        secrets, error, warnings);
        for (const std::string& warning : warnings) {
            output.Warning(warning);
        }
        if (!loaded) {
            return output.Finish(output.UsageError(error));
        }
    }
    return output.Finish(RunCommand(parsed.invocation, secrets, output));
}
