#include "cli/Commands.h"

#include <atsms/ErrorCodes.h>

#include "cli/CommandTable.h"
#include "cli/PortChoice.h"
#include "cli/Progress.h"
#include "cli/SerialPorts.h"
#include "cli/Utf8.h"
#include "pdu/DataCoding.h"
#include "pdu/GSMCharacterCodes.h"
#include "pdu/SubmitEncoder.h"
#include "text/Utf8.h"

namespace atsms::cli {

int RunCommand(const Invocation& invocation, const Secrets& secrets, Output& output) {
    if (!invocation.command->talksToModem || !invocation.global.portIsDefault) {
        return invocation.command->run(invocation, secrets, output);
    }
    // No port named: the one serial modem there is, said which, or at once what was seen.
    PortChoice choice;
    {
        Progress progress(ProgressWanted(invocation.global.json, invocation.global.verbose),
                          "looking for the modem");
        choice = ChoosePortAmong(ListSerialPorts(), [&](const std::string& path) {
            progress.SetActivity("asking " + path);
            return ProbePort(path, invocation.global).answers;
        });
    }
    if (!choice.problem.empty()) {
        return output.ToolError(choice.problem);
    }
    output.Note("using " + choice.port +
                ", the one serial modem that answers AT (neither --port nor ATSMS_PORT names one)");
    Invocation chosen = invocation;
    chosen.global.port = choice.port;
    chosen.global.portIsDefault = false;
    return chosen.command->run(chosen, secrets, output);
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

SubmitOptions MessageOptions(const Invocation& invocation) {
    SubmitOptions options;
    options.statusReport = invocation.statusReport;
    options.messageClass = invocation.flash ? 0 : -1;
    options.validityMinutes = invocation.validityMinutes;
    options.encoding = invocation.encoding;
    return options;
}

std::string MessageTextProblem(const Invocation& invocation) {
    const std::string& text = invocation.operands[1];
    // The library takes texts as C strings, which end at U+0000: the message would go out
    // cut short of what was asked.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        return "TEXT holds U+0000 (a NUL byte, at byte " + std::to_string(nul + 1) +
               "), which no message can carry";
    }
    SubmitMessage message;
    switch (EncodeSubmitMessage("0", false, text, MessageOptions(invocation), message)) {
        case kTextOK:
            return std::string();
        case kTextInvalidUTF8:
            return "TEXT is not valid UTF-8";
        case kTextTooManyParts:
            return "TEXT needs more than " + std::to_string(kMostParts) +
                   " parts, the most a long message has";
        default:
            break;
    }
    // Under --gsm7: the first character that the 7-bit alphabet lacks.
    std::size_t pos = 0;
    char32_t c = 0;
    while (ReadUtf8Character(text, pos, c) && GSMCodesOf(c).count != 0) {
    }
    return "TEXT holds " + DescribeCharacter(c) +
           ", which the GSM 7-bit alphabet cannot carry (--gsm7)";
}

const char* EncodingName(int alphabet) {
    return alphabet == kAlphabetUCS2 ? "ucs2" : "gsm7";
}

}  // namespace atsms::cli
