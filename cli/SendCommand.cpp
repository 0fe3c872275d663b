// send NUMBER[,NUMBER...] TEXT [--status-report] [--attempts N] [--unicode] [--gsm7] [--flash]
// [--validity DURATION] [--text-file FILE] [--batch FILE]
#include <atsms/GSMModem.h>

#include "cli/Commands.h"
#include "cli/Progress.h"
#include "cli/ReportWait.h"
#include "cli/Session.h"
#include "cli/Utf8.h"

namespace atsms::cli {

namespace {

// The message references of the parts that went out.
std::vector<int> SentReferences(const CGSMModem& modem) {
    std::vector<int> references;
    for (int part = 1; part <= modem.GetSentSMSParts(); ++part) {
        references.push_back(modem.GetSentSMSReference(part));
    }
    return references;
}

struct Sent {
    int parts = -1;  // -1: failed
    JsonList references;
    std::uint32_t error = 0;
};

Sent SendOne(CGSMModem& modem, const OutgoingMessage& message, int attempts) {
    modem.SetSendSMSClass(message.flash ? 0 : -1);
    modem.SetSendSMSValidity(message.validityMinutes);
    Sent sent;
    sent.parts = modem.DoSendSMSUTF8(message.to.c_str(), message.text.c_str(), message.statusReport,
                                     static_cast<std::uint8_t>(attempts));
    for (int part = 1; part <= modem.GetSentSMSParts(); ++part) {
        sent.references.emplace_back(static_cast<std::int64_t>(modem.GetSentSMSReference(part)));
    }
    if (sent.parts < 0) {
        sent.error = modem.GetLastError();
    }
    return sent;
}

const char* SentEncoding(const CGSMModem& modem) {
    return modem.GetSentSMSEncoding() == SMS_ENCODING_UCS2 ? "ucs2" : "gsm7";
}

// One message of several: one result line, {"to":...,"references":[...]} or
// {"to":...,"error":CODE,"message":TEXT}; "NUMBER: REFERENCE..." or "NUMBER: error CODE: TEXT".
void ShowResult(ModemSession& session, const OutgoingMessage& message, const Sent& sent) {
    Output& output = session.Out();
    const std::string text = sent.parts < 0 ? ErrorText(sent.error) : std::string();
    if (output.Json()) {
        JsonFields fields = {{"to", message.to}, {"references", sent.references}};
        if (sent.parts < 0) {
            fields.emplace_back("error", static_cast<std::int64_t>(sent.error));
            fields.emplace_back("message", text);
        } else {
            fields.emplace_back("parts", static_cast<std::int64_t>(sent.parts));
            fields.emplace_back("encoding", std::string(SentEncoding(session.Modem())));
        }
        output.Record(fields);
    } else if (sent.parts < 0) {
        output.Value("result", message.to + ": error " + std::to_string(sent.error) + ": " + text);
    } else {
        std::string references;
        for (const JsonValue& reference : sent.references) {
            references += (references.empty() ? "" : " ") + JsonValueText(reference);
        }
        output.Value("result", message.to + ": " + references);
    }
    if (sent.parts < 0) {
        output.ErrorLine(sent.error, session.Hint(sent.error));
    }
}

}  // namespace

int RunSend(const Invocation& invocation, const Secrets& secrets, Output& output) {
    // The check of the command line has taken the messages in and found that they can be sent.
    ModemSession session(invocation, secrets, output);
    if (!session.ConnectPrepared()) {
        return 1;
    }
    CGSMModem& modem = session.Modem();
    modem.SetSendSMSEncoding(invocation.encoding);
    const std::size_t count = invocation.messages.size();
    // The reports are announced; notifications go on before anything is sent, so that none
    // is missed.
    const bool waitReport = invocation.waitReportSeconds.has_value();
    if (waitReport && !modem.DoEnableNotifications()) {
        return session.Fail();
    }
    std::vector<int> references;
    if (!invocation.listed) {
        const OutgoingMessage& message = invocation.messages.front();
        Sent sent;
        {
            Progress progress(session.ShowProgress(), "sending the message to " + message.to);
            sent = SendOne(modem, message, invocation.attempts);
        }
        if (sent.parts < 0) {
            if (!sent.references.empty()) {
                output.Warning("the message is incomplete: only " +
                               std::to_string(sent.references.size()) + " of its parts went out (" +
                               JsonValueText(sent.references) + ")");
            }
            return session.Fail(sent.error);
        }
        if (output.Json()) {
            output.Record({{"reference", sent.references.front()},
                           {"references", sent.references},
                           {"parts", static_cast<std::int64_t>(sent.parts)},
                           {"encoding", std::string(SentEncoding(modem))}});
        } else {
            for (const JsonValue& reference : sent.references) {
                output.Value("reference", reference);
            }
        }
        if (waitReport && !output.Failed()) {
            Progress progress(session.ShowProgress(), "waiting for the status reports");
            return WaitForReports(session, SentReferences(modem), *invocation.waitReportSeconds);
        }
        return 0;
    }
    std::size_t failed = 0;
    Progress progress(session.ShowProgress(), "sending");
    for (std::size_t i = 0; i < count; ++i) {
        const OutgoingMessage& message = invocation.messages[i];
        progress.SetActivity("sending message " + std::to_string(i + 1) + " of " +
                             std::to_string(count) + " to " + message.to);
        const Sent sent = SendOne(modem, message, invocation.attempts);
        for (const int reference : SentReferences(modem)) {
            references.push_back(reference);
        }
        progress.Clear();
        ShowResult(session, message, sent);
        if (sent.parts < 0) {
            ++failed;
        }
        if (output.Failed()) {
            break;
        }
    }
    if (failed > 0) {
        output.Note(std::to_string(failed) + " of " + std::to_string(count) +
                    " messages were not sent");
    }
    if (waitReport && !output.Failed()) {
        progress.SetActivity("waiting for the status reports");
        const int reported = WaitForReports(session, references, *invocation.waitReportSeconds);
        return failed > 0 ? 1 : reported;
    }
    return failed > 0 || output.Failed() ? 1 : 0;
}

}  // namespace atsms::cli
