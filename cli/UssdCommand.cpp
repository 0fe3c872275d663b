// ussd: a USSD code, the replies to its menu in turn, each answer printed.
#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/Session.h"

namespace atsms::cli {

namespace {

void PrintAnswer(const CGSMModem& modem, Output& output) {
    if (output.Json()) {
        output.Record({{"text", modem.GetUSSDText()},
                       {"status", static_cast<std::int64_t>(modem.GetUSSDStatus())},
                       {"dcs", static_cast<std::int64_t>(modem.GetUSSDDataCodingScheme())}});
    } else {
        output.Text(TerminalLines(modem.GetUSSDText()) + "\n");
    }
}

// The answer's failure, with the status the network gave where it gave one (4, 5); a reply
// refused before it was written leaves the menu open, which is closed.
int Refused(ModemSession& session) {
    CGSMModem& modem = session.Modem();
    const std::uint32_t code = modem.GetLastError();
    JsonFields extra;
    const int status = modem.GetUSSDStatus();
    if (status == USSD_REPLY_WANTED) {
        modem.DoCancelUSSD();
    } else if (status >= 0) {
        extra.emplace_back("status", static_cast<std::int64_t>(status));
    }
    return session.Out().LibraryError(code, session.Hint(code), extra);
}

}  // namespace

int RunUssd(const Invocation& invocation, const Secrets& secrets, Output& output) {
    ModemSession session(invocation, secrets, output);
    if (!session.Connect()) {
        return 1;
    }
    CGSMModem& modem = session.Modem();
    if (invocation.waitSeconds) {
        const std::uint32_t ms = static_cast<std::uint32_t>(*invocation.waitSeconds) * 1000u;
        modem.SetNetworkTimeout(ms);
        // Fixed pacing waits on the network within the read limit.
        if (modem.GetPacing() == PACING_FIXED) {
            modem.SetReadTimeout(ms);
        }
    }
    bool answered;
    {
        Progress progress(session.ShowProgress(), "waiting for the network's answer");
        answered = modem.DoSendUSSD(invocation.operands[0].c_str());
    }
    if (!answered) {
        return Refused(session);
    }
    PrintAnswer(modem, output);
    for (const std::string& reply : invocation.replies) {
        if (modem.GetUSSDStatus() != USSD_REPLY_WANTED) {
            output.Warning("the network asks for no reply; \"" + reply + "\" and what follows" +
                           " are not sent");
            break;
        }
        {
            Progress progress(session.ShowProgress(), "waiting for the network's answer");
            answered = modem.DoReplyUSSD(reply.c_str());
        }
        if (!answered) {
            return Refused(session);
        }
        PrintAnswer(modem, output);
    }
    // A menu left open would hold the modem's USSD session until the network drops it.
    if (modem.GetUSSDStatus() == USSD_REPLY_WANTED) {
        modem.DoCancelUSSD();
    }
    return 0;
}

}  // namespace atsms::cli
