// send NUMBER TEXT [--status-report] [--attempts N]
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/Session.h"

namespace atsms::cli {

namespace {
// The library's own limit, checked here too so that a long text fails before the modem
// has been prepared.
constexpr std::size_t kMaxTextLength = 160;
}  // namespace

int RunSend(const Invocation& invocation, const Secrets& secrets, Output& output) {
    std::string number;
    std::string text;
    if (!TextForModem(invocation.operands[0], "NUMBER", false, invocation.global, output, number) ||
        !TextForModem(invocation.operands[1], "TEXT", true, invocation.global, output, text)) {
        return 2;
    }
    if (text.size() > kMaxTextLength) {
        return output.LibraryError(ERR_SMS_TOO_LONG, "TEXT has " + std::to_string(text.size()) +
                                                         " characters; 160 fit into one message");
    }
    ModemSession session(invocation, secrets, output);
    if (!session.Connect()) {
        return 1;
    }
    session.KeepModemServiceCentre();
    int reference;
    {
        Progress progress(session.ShowProgress(),
                          "sending the message to " + invocation.operands[0]);
        reference = session.Modem().DoSendSMS(number.c_str(), text.c_str(), invocation.statusReport,
                                              static_cast<std::uint8_t>(invocation.attempts));
    }
    if (reference < 0) {
        return session.Fail();
    }
    output.Value("reference", static_cast<std::int64_t>(reference));
    return 0;
}

}  // namespace atsms::cli
