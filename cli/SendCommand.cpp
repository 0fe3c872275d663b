// send NUMBER TEXT [--status-report] [--attempts N]
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/Session.h"

namespace atsms::cli {

int RunSend(const Invocation& invocation, const Secrets& secrets, Output& output) {
    std::string number;
    std::string text;
    if (const int status = MessageForModem(invocation, output, number, text)) {
        return status;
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
