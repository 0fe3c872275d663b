#include "cli/Commands.h"

#include "cli/Utf8.h"

namespace atsms::cli {

int RunCommand(const Invocation& invocation, const Secrets& secrets, Output& output) {
    switch (invocation.command) {
        case Command::Send:
            return RunSend(invocation, secrets, output);
        case Command::Read:
            return RunRead(invocation, secrets, output);
        case Command::Info:
            return RunInfo(invocation, secrets, output);
        case Command::At:
            return RunAt(invocation, secrets, output);
        case Command::Unlock:
            return RunUnlock(invocation, secrets, output);
        case Command::Error:
            return RunError(invocation, output);
        case Command::Status:
            return RunStatus(invocation, output);
        case Command::PduEncode:
            return RunPduEncode(invocation, output);
        case Command::PduDecode:
            return RunPduDecode(invocation, output);
    }
    return 2;
}

bool TextForModem(const std::string& utf8, const char* what, bool messageText,
                  const GlobalOptions& options, Output& output, std::string& out) {
    std::u32string points;
    if (!DecodeUtf8(utf8, points)) {
        output.UsageError(std::string(what) + " is not valid UTF-8");
        return false;
    }
    if (messageText) {
        for (const char32_t c : CharactersGsmCannotCarry(points)) {
            if (options.strict) {
                output.UsageError(std::string(what) + " holds " + DescribeCharacter(c) +
                                  ", which the GSM alphabet cannot carry (--strict)");
                return false;
            }
            output.Warning("the GSM alphabet has no " + DescribeCharacter(c) +
                           "; it would be sent as \"@\"");
        }
    }
    return Utf8ToWindows1252(utf8, messageText ? '@' : '?', out);
}

}  // namespace atsms::cli
