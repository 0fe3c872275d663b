// read [--all] [--watch SECONDS]
#include <chrono>
#include <csignal>
#include <thread>

#include "cli/Commands.h"
#include "cli/MessageFields.h"
#include "cli/Progress.h"
#include "cli/Session.h"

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
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

enum class Poll { Message, Empty, Failed };

Poll ReadOne(ModemSession& session, Progress& progress) {
    CGSMModem& modem = session.Modem();
    const int type = modem.DoReadSMS();
    if (type >= 0 && type <= 2) {
        MessageRecord message;
        message.type = type;
        message.number = modem.GetRecvSMSSenderPhoneNumber();
        message.text = modem.GetRecvSMSText();
        message.serviceCentreTime = modem.GetRecvSMSServiceCentreTimestamp();
        message.dischargeTime = modem.GetRecvSMSTimestamp();
        message.status = modem.GetRecvSMSStatusReport();
        message.reference = modem.GetRecvSMSReferenceNumber();
        progress.Clear();
        session.Out().Record(MessageFields(message));
        return Poll::Message;
    }
    if (type == 255 && StorageWasEmpty(modem.GetModemReadBuffer())) {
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
    int messages = 0;
    bool failed = false;
    {
        Progress progress(session.ShowProgress(), "reading messages");
        while (!failed) {
            progress.SetActivity("reading messages");
            Poll poll;
            do {
                poll = ReadOne(session, progress);
                if (poll == Poll::Message) {
                    ++messages;
                }
            } while (all && poll == Poll::Message && !g_interrupted);
            failed = poll == Poll::Failed;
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
