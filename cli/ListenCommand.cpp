// listen [--exec PROGRAM] [--spool DIR]: notifications on, what is stored handed over first,
// then each new message and status report as the modem announces it; reconnects when the
// modem goes away, until SIGINT or SIGTERM.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "cli/Commands.h"
#include "cli/ExecProgram.h"
#include "cli/Inbox.h"
#include "cli/MessageFields.h"
#include "cli/Session.h"
#include "cli/Spool.h"

namespace atsms::cli {

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnStop(int) {
    g_stop = 1;
}

void CatchStops() {
#if defined(_WIN32)
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
#else
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait on the line ends at once.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

// Sleeps up to the duration, in short steps that a stop ends.
void Pause(std::chrono::milliseconds duration) {
    const Clock::time_point until = Clock::now() + duration;
    while (!g_stop && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A wait for a notification ends this often to see whether a stop came.
constexpr std::uint32_t kWaitSliceMs = 250;
// After this long without a notification the modem is asked "AT": a modem that holds its
// indications until the next answer hands them over then, and one that went silent without
// hanging up is noticed.
constexpr std::chrono::milliseconds kQuietCheck{5000};
constexpr std::chrono::milliseconds kFirstBackoff{1000};
constexpr std::chrono::milliseconds kMaxReconnectBackoff{30000};
constexpr std::chrono::milliseconds kMaxRetryBackoff{300000};

std::chrono::milliseconds Doubled(std::chrono::milliseconds value, std::chrono::milliseconds max) {
    return std::min(value * 2, max);
}

// Line ends and backslashes escaped, so that one message is one line.
std::string OneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string ListenLine(const MessageRecord& m) {
    const std::string time =
        m.serviceCentreTimeISO.empty() ? m.serviceCentreTime : m.serviceCentreTimeISO;
    if (m.type == kUnreadable) {
        return "unreadable " + m.storage + " " + std::to_string(m.index) + ": " + m.pdu;
    }
    if (m.type == 2) {
        return "status-report " + OneLine(m.number) + " reference " + std::to_string(m.reference) +
               ": status " + std::to_string(m.status);
    }
    return std::string(MessageTypeName(m.type)) + " " + OneLine(m.number) + " " + time + ": " +
           OneLine(m.text.empty() ? m.data : m.text);
}

namespace {

std::string NumberText(int value) {
    return value < 0 ? std::string() : std::to_string(value);
}

}  // namespace

int RunListen(const Invocation& invocation, const Secrets& secrets, Output& output) {
    CatchStops();
    Spool spool(invocation.spool);
    const std::string& program = invocation.execProgram;
    // Set when a message was not taken; it is handed over again after the backoff.
    bool refused = false;
    const Handler handOver = [&](const MessageRecord& message) {
        if (program.empty()) {
            if (output.Json()) {
                output.Record(MessageFields(message));
            } else {
                output.Text(ListenLine(message) + "\n");
            }
            return output.Failed() ? Handed::Stop : Handed::Yes;
        }
        const std::vector<std::pair<std::string, std::string>> variables = {
            {"ATSMS_TYPE", MessageTypeName(message.type)},
            {"ATSMS_NUMBER", message.number},
            {"ATSMS_TEXT", message.text},
            {"ATSMS_REFERENCE", NumberText(message.reference)},
            {"ATSMS_STATUS", message.type == 2 ? NumberText(message.status) : std::string()},
        };
        const ProgramResult result =
            RunProgram(program, JsonObject(MessageFields(message)) + "\n", variables);
        if (result.ran && result.status == 0) {
            return Handed::Yes;
        }
        output.Warning(program + ": " + result.error +
                       "; the message is kept and handed over again later");
        refused = true;
        return Handed::No;
    };

    std::chrono::milliseconds reconnectBackoff = kFirstBackoff;
    std::vector<MessageRecord> directReports;  // handed over directly and not yet taken
    bool first = true;
    // One modem object for every reconnect, so that a PIN the SIM refused or left
    // unconfirmed is not entered again on the next connection.
    ModemSession session(invocation, secrets, output);
    while (!g_stop) {
        if (!first) {
            session.Disconnect();
            output.Note("connecting again in " + std::to_string(reconnectBackoff.count() / 1000) +
                        " s");
            Pause(reconnectBackoff);
            reconnectBackoff = Doubled(reconnectBackoff, kMaxReconnectBackoff);
            if (g_stop) {
                break;
            }
        }
        first = false;
        if (!session.Connect()) {
            continue;
        }
        CGSMModem& modem = session.Modem();
        // Prepared on every connection: the modem may have restarted meanwhile.
        if (!modem.DoPrepareModem() || !modem.DoEnableNotifications()) {
            const std::uint32_t code = modem.GetLastError();
            session.Fail();
            // A modem that went away is waited for; a refused SIM code is not entered again,
            // and a modem without notifications will not get them on the next try.
            if (IsLineError(code)) {
                continue;
            }
            return 1;
        }
        reconnectBackoff = kFirstBackoff;
        output.Note("listening on " + invocation.global.port + " (Ctrl-C ends)");
        Inbox inbox(modem, spool, output, false);
        std::chrono::milliseconds retryBackoff = kFirstBackoff;
        Clock::time_point retryAt = Clock::time_point::max();
        bool gone = false;
        Clock::time_point lastHeard = Clock::now();
        // Everything stored first, then what is announced.
        bool sweep = true;
        while (!g_stop && !gone) {
            refused = false;
            Inbox::Pass pass;
            const bool swept = sweep;
            if (sweep) {
                sweep = false;
                pass = inbox.HandOverAll(handOver, true);
                std::vector<MessageRecord> waiting;
                waiting.swap(directReports);
                for (const MessageRecord& report : waiting) {
                    if (refused || inbox.HandOverDirect(report, handOver).handed == 0) {
                        directReports.push_back(report);
                    }
                }
            } else {
                if (Clock::now() - lastHeard >= kQuietCheck) {
                    lastHeard = Clock::now();
                    if (!modem.DoATCommand("AT\r") || modem.DoReadModemAnswer() != ANSWER_OK) {
                        if (!g_stop) {
                            output.Warning("the modem does not answer any more");
                            session.Fail();
                        }
                        gone = true;
                        break;
                    }
                }
                const int notification = modem.DoWaitForNotification(kWaitSliceMs);
                if (notification != NOTIFY_NONE) {
                    lastHeard = Clock::now();
                }
                if (notification < 0) {
                    if (!g_stop) {
                        output.Warning("the modem went away");
                        session.Fail();
                    }
                    gone = true;
                    break;
                }
                if (notification == NOTIFY_MESSAGE || notification == NOTIFY_REPORT_STORED) {
                    pass = inbox.HandOverAt(modem.GetNotificationStorage(),
                                            modem.GetNotificationIndex(), handOver);
                } else if (notification == NOTIFY_REPORT) {
                    const MessageRecord report = MessageFromModem(modem);
                    pass = inbox.HandOverDirect(report, handOver);
                    if (pass.handed == 0) {
                        directReports.push_back(report);
                    }
                }
            }
            if (pass.stopped) {
                return 1;
            }
            // Listening on would leave each new part on the modem too: said, and ended.
            if (inbox.SpoolFailed()) {
                return output.ToolError("parts of a long message could not be kept in the spool " +
                                        spool.Directory() + "; they stay on the modem");
            }
            if (pass.modemFailed) {
                session.Fail();
                gone = true;
                break;
            }
            if (refused && retryAt == Clock::time_point::max()) {
                retryAt = Clock::now() + retryBackoff;
                retryBackoff = Doubled(retryBackoff, kMaxRetryBackoff);
            } else if (swept && !refused) {
                retryBackoff = kFirstBackoff;
            }
            if (Clock::now() >= retryAt) {
                retryAt = Clock::time_point::max();
                sweep = true;
            }
        }
    }
    return 0;
}

}  // namespace atsms::cli
