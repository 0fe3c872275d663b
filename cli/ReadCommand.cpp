// read [--all] [--watch SECONDS]
#include <chrono>
#include <csignal>
#include <thread>

#include "cli/Commands.h"
#include "cli/MessageFields.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "cli/Spool.h"
#include "cli/Utf8.h"

namespace atsms::cli {

namespace {

// Set by SIGINT or SIGTERM during --watch; the poll in progress is finished first.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
}

void CatchInterrupts() {
#if defined(_WIN32)
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#else
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // A second Ctrl-C ends the program at once.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

enum class Poll { Message, Empty, Failed };

MessageRecord LastMessageRead(const CGSMModem& modem, int type) {
    MessageRecord message;
    message.type = type;
    message.number = modem.GetRecvSMSSenderUTF8();
    if (message.number.empty()) {
        message.number = Windows1252ToUtf8(modem.GetRecvSMSSenderPhoneNumber());
    }
    message.text = modem.GetRecvSMSTextUTF8();
    message.serviceCentreTime = Windows1252ToUtf8(modem.GetRecvSMSServiceCentreTimestamp());
    message.dischargeTime = Windows1252ToUtf8(modem.GetRecvSMSTimestamp());
    message.status = modem.GetRecvSMSStatusReport();
    message.reference = modem.GetRecvSMSReferenceNumber();
    message.dcs = modem.GetRecvSMSDataCodingScheme();
    message.messageClass = modem.GetRecvSMSMessageClass();
    message.concat = {modem.GetRecvSMSConcatReference(), modem.GetRecvSMSConcatPart(),
                      modem.GetRecvSMSConcatTotal()};
    message.data = modem.GetRecvSMSUserData();
    return message;
}

std::string PartName(const MessageRecord& part) {
    return "part " + std::to_string(part.concat.part) + " of " + std::to_string(part.concat.total) +
           " from " + part.number + " (reference " + std::to_string(part.concat.reference) + ")";
}

// Shows a message; a part of a longer one goes into the spool first, and only the whole
// message is shown, once its last part is there.
void Show(const MessageRecord& message, Spool& spool, Output& output) {
    if (message.type != 0 || !message.concat.IsPart() || message.concat.total < 2) {
        output.Record(MessageFields(message));
        return;
    }
    const Spool::Result kept = spool.Add(message);
    if (!kept.displaced.empty()) {
        output.Warning("a message from " + message.number + " with reference " +
                       std::to_string(message.concat.reference) +
                       " was never completed; its parts kept in " + spool.Directory() +
                       " are shown as they are");
        for (const MessageRecord& part : kept.displaced) {
            output.Record(MessageFields(part));
        }
    }
    switch (kept.kind) {
        case Spool::Result::Kind::Waiting:
            output.Note(PartName(message) + " kept in " + spool.Directory() +
                        " until the others arrive");
            break;
        case Spool::Result::Kind::Duplicate:
            output.Note(PartName(message) + " was kept already");
            break;
        case Spool::Result::Kind::Complete: {
            output.Record(MessageFields(JoinParts(kept.parts)));
            std::string error;
            if (!spool.Remove(message, error)) {
                output.Warning(error + "; the message may be shown again");
            }
            break;
        }
        case Spool::Result::Kind::Failed:
            output.Warning(PartName(message) + " could not be kept: " + kept.error +
                           "; it is shown as it is");
            output.Record(MessageFields(message));
            break;
    }
}

Poll ReadOne(ModemSession& session, Spool& spool, Progress& progress) {
    CGSMModem& modem = session.Modem();
    const int type = modem.DoReadSMS();
    if (type >= 0 && type <= 2) {
        const MessageRecord message = LastMessageRead(modem, type);
        progress.Clear();
        Show(message, spool, session.Out());
        return Poll::Message;
    }
    // A line that hung up leaves the answer of the last poll in the buffer, which must not
    // pass for an empty storage.
    if (type == 255 && modem.GetLastError() != ERR_COMPORT_NOT_AVAILABLE &&
        StorageWasEmpty(modem.GetModemReadBuffer())) {
        return Poll::Empty;
    }
    progress.Clear();
    session.Fail();
    return Poll::Failed;
}

}  // namespace

bool StorageWasEmpty(const std::string& lastAnswer) {
    return lastAnswer.find("OK") != std::string::npos &&
           lastAnswer.find("ERROR") == std::string::npos &&
           lastAnswer.find("+CMGL:") == std::string::npos &&
           lastAnswer.find("+CMGR:") == std::string::npos;
}

int RunRead(const Invocation& invocation, const Secrets& secrets, Output& output) {
    const bool watch = invocation.watchSeconds.has_value();
    const bool all = invocation.all || watch;
    if (watch) {
        CatchInterrupts();
    }
    ModemSession session(invocation, secrets, output);
    if (!session.Connect()) {
        return 1;
    }
    session.KeepModemServiceCentre();
    Spool spool(invocation.spool);
    int messages = 0;
    bool failed = false;
    {
        Progress progress(session.ShowProgress(), "reading messages");
        while (!failed) {
            progress.SetActivity("reading messages");
            Poll poll;
            do {
                poll = ReadOne(session, spool, progress);
                if (poll == Poll::Message) {
                    ++messages;
                }
            } while (all && poll == Poll::Message && !g_interrupted && !output.Failed());
            // A message that cannot be shown is lost once the modem has deleted it, so no
            // more are read after output failed.
            failed = poll == Poll::Failed || output.Failed();
            if (failed || !watch || g_interrupted) {
                break;
            }
            progress.SetActivity("waiting for messages (Ctrl-C ends)");
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::seconds(*invocation.watchSeconds);
            while (!g_interrupted && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (g_interrupted) {
                break;
            }
        }
    }
    if (failed) {
        return 1;
    }
    if (messages == 0 && !watch) {
        output.Note("no message waiting");
    }
    return 0;
}

}  // namespace atsms::cli
