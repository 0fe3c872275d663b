// atsms: send and receive SMS through a GSM modem from the command line.
#include <cstdio>
#include <string>
#include <vector>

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
    std::string error;
    if (!LoadSecrets(parsed.invocation.global.secretFiles, ProcessEnvironment, secrets, error)) {
        return output.UsageError(error);
    }
    return RunCommand(parsed.invocation, secrets, output);
}
