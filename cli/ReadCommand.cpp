// read [--all] [--watch SECONDS] [--keep] [--spool DIR]
#include <chrono>
#include <csignal>
#include <thread>

#include "cli/Commands.h"
#include "cli/Inbox.h"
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
    if (!session.ConnectPrepared()) {
        return 1;
    }
    Spool spool(invocation.spool);
    Inbox inbox(session.Modem(), spool, output, invocation.keep);
    int messages = 0;
    bool failed = false;
    {
        Progress progress(session.ShowProgress(), "reading messages");
        // Shown means written out and flushed; only then may the message leave the modem.
        const Handler show = [&output, &progress](const MessageRecord& message) {
            progress.Clear();
            output.Record(MessageFields(message));
            return output.Failed() ? Handed::Stop : Handed::Yes;
        };
        while (!failed) {
            progress.SetActivity("reading messages");
            const Inbox::Pass pass = inbox.HandOverAll(show, all);
            messages += pass.handed + pass.spooled;
            if (pass.modemFailed) {
                progress.Clear();
                session.Fail();
            }
            failed = pass.modemFailed || pass.stopped || output.Failed();
            if (failed || !watch || g_interrupted || inbox.SpoolFailed()) {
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
    if (inbox.SpoolFailed()) {
        return output.ToolError("parts of a long message could not be kept in the spool " +
                                spool.Directory() + "; they stay on the modem");
    }
    if (messages == 0 && !watch) {
        output.Note("no message waiting");
    }
    return 0;
}

}  // namespace atsms::cli
