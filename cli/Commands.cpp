#include "cli/Commands.h"

#include <atsms/ErrorCodes.h>

#include "cli/CommandTable.h"
#include "cli/Utf8.h"

namespace atsms::cli {

namespace {
// The library's own limit, checked here too so that a long text fails before the modem
// has been prepared.
constexpr std::size_t kMaxTextLength = 160;
}  // namespace

int RunCommand(const Invocation& invocation, const Secrets& secrets, Output& output) {
    return invocation.command->run(invocation, secrets, output);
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

int MessageForModem(const Invocation& invocation, Output& output, std::string& number,
                    std::string& text) {
    if (!TextForModem(invocation.operands[0], "NUMBER", false, invocation.global, output, number) ||
        !TextForModem(invocation.operands[1], "TEXT", true, invocation.global, output, text)) {
        return 2;
    }
    if (text.size() > kMaxTextLength) {
        return output.LibraryError(ERR_SMS_TOO_LONG, "TEXT has " + std::to_string(text.size()) +
                                                         " characters; 160 fit into one message");
    }
    return 0;
}

}  // namespace atsms::cli
