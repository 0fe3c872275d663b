// send NUMBER TEXT [--status-report] [--attempts N] [--unicode] [--gsm7] [--flash]
// [--validity DURATION] [--text-file FILE]
#include <atsms/GSMModem.h>

#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/Session.h"

namespace atsms::cli {

int RunSend(const Invocation& invocation, const Secrets& secrets, Output& output) {
    // The check of the command line has taken TEXT in and found that it can be sent.
    const std::string& number = invocation.operands[0];
    const std::string& text = invocation.operands[1];
    ModemSession session(invocation, secrets, output);
    if (!session.Connect()) {
        return 1;
    }
    session.KeepModemServiceCentre();
    CGSMModem& modem = session.Modem();
    modem.SetSendSMSEncoding(invocation.encoding);
    modem.SetSendSMSClass(invocation.flash ? 0 : -1);
    modem.SetSendSMSValidity(invocation.validityMinutes);
    int parts;
    {
        Progress progress(session.ShowProgress(),
                          "sending the message to " + invocation.operands[0]);
        parts = modem.DoSendSMSUTF8(number.c_str(), text.c_str(), invocation.statusReport,
                                    static_cast<std::uint8_t>(invocation.attempts));
    }
    JsonList references;
    for (int part = 1; part <= modem.GetSentSMSParts(); ++part) {
        references.emplace_back(static_cast<std::int64_t>(modem.GetSentSMSReference(part)));
    }
    if (parts < 0) {
        if (!references.empty()) {
            output.Warning("the message is incomplete: only " + std::to_string(references.size()) +
                           " of its parts went out (" + JsonValueText(references) + ")");
        }
        return session.Fail();
    }
    const char* encoding = modem.GetSentSMSEncoding() == SMS_ENCODING_UCS2 ? "ucs2" : "gsm7";
    if (output.Json()) {
        output.Record({{"reference", references.front()},
                       {"references", references},
                       {"parts", static_cast<std::int64_t>(parts)},
                       {"encoding", std::string(encoding)}});
    } else {
        for (const JsonValue& reference : references) {
            output.Value("reference", reference);
        }
    }
    return 0;
}

}  // namespace atsms::cli
