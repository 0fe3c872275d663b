// at COMMAND: one AT exchange, shown as the answer's name and text.
#include "cli/AnswerNames.h"
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "cli/Utf8.h"

namespace atsms::cli {

namespace {

bool IsErrorAnswer(_ModemAnswerEnum answer) {
    return answer == ANSWER_NONE || answer == ANSWER_ERROR || answer == ANSWER_CME_ERROR ||
           answer == ANSWER_CMS_ERROR;
}

std::string WithoutBlankEdges(const std::string& text) {
    const std::size_t begin = text.find_first_not_of("\n");
    if (begin == std::string::npos) {
        return std::string();
    }
    return text.substr(begin, text.find_last_not_of("\n") - begin + 1);
}

}  // namespace

int RunAt(const Invocation& invocation, const Secrets& secrets, Output& output) {
    std::string command;
    if (!TextForModem(invocation.operands[0], "COMMAND", false, invocation.global, output,
                      command)) {
        return 2;
    }
    if (command.back() != '\r') {
        command += '\r';
    }
    ModemSession session(invocation, secrets, output);
    if (!session.Connect()) {
        return 1;
    }
    CGSMModem& modem = session.Modem();
    _ModemAnswerEnum answer = ANSWER_NONE;
    bool written;
    {
        Progress progress(session.ShowProgress(), "waiting for the answer");
        written = modem.DoATCommand(command.c_str());
        if (written) {
            answer = modem.DoReadModemAnswer();
        }
    }
    if (!written) {
        return session.Fail();
    }
    const std::string text = Windows1252ToUtf8(modem.GetModemReadBuffer());
    const bool failed = IsErrorAnswer(answer);
    const std::uint32_t code = modem.GetLastError();
    if (output.Json()) {
        JsonFields fields = {
            {"answer", std::string(AnswerName(answer))},
            {"answer_code", static_cast<std::int64_t>(answer)},
            {"text", text},
        };
        if (failed) {
            fields.emplace_back("error", static_cast<std::int64_t>(code));
            fields.emplace_back("message", ErrorText(code));
        }
        output.Record(fields);
    } else {
        output.Value("answer", std::string(AnswerName(answer)));
        const std::string lines = WithoutBlankEdges(TerminalLines(text));
        if (!lines.empty()) {
            output.Value("text", lines);
        }
    }
    if (failed) {
        output.ErrorLine(code, session.Hint(code));
        return 1;
    }
    return 0;
}

}  // namespace atsms::cli
