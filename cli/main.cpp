// atsms: send and receive SMS through a GSM modem from the command line.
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
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParseResult parsed = ParseCommandLine(args, ProcessEnvironment);
    if (parsed.kind == ParseResult::Kind::Help) {
        std::fputs(parsed.text.c_str(), stdout);
        return 0;
    }
    Output output(parsed.invocation.global.json, stdout, stderr);
    if (parsed.kind == ParseResult::Kind::Usage) {
        return output.UsageError(parsed.text);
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
            return output.UsageError(error);
        }
    }
    return RunCommand(parsed.invocation, secrets, output);
}
