// A connected modem for the commands that talk to one: the settings, the SIM codes and
// the --verbose device go into the modem object, and failures come out as reports.
#ifndef ATSMS_CLI_SESSION_H
#define ATSMS_CLI_SESSION_H

#include <atsms/GSMModem.h>

#include <string>

#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Secrets.h"

namespace atsms::cli {

class ModemSession {
public:
    ModemSession(const Invocation& invocation, const Secrets& secrets, Output& output);
    ~ModemSession();
    ModemSession(const ModemSession&) = delete;
    ModemSession& operator=(const ModemSession&) = delete;

    // Opens the port and checks that the modem answers; reports the failure when not.
    bool Connect();
    // Connect and the modem's preparation (the SIM's PIN among it),
    // so that every command that sends or reads reports a refused PIN the same way: the
    // first refusal with its code, not what a later preparation says of it.
    bool ConnectPrepared();
    // Closes the port; Connect opens it again on the same modem object, which keeps what it
    // learnt of the SIM (a refused PIN).
    void Disconnect();

    CGSMModem& Modem() { return m_modem; }
    Output& Out() { return m_output; }
    const GlobalOptions& Options() const { return m_invocation.global; }
    bool ShowProgress() const;

    // Reports the code in the modem's error cell, with a hint where one helps; returns 1.
    int Fail();
    int Fail(std::uint32_t code);
    // The hint for a code in this session: why the port could not be opened, a line lost in
    // the middle of the dialogue, the error answer as the modem sent it, or HintFor.
    std::string Hint(std::uint32_t code);

private:
    const Invocation& m_invocation;
    Output& m_output;
    CGSMModem m_modem;
    bool m_connected = false;
    bool m_opened = false;  // the port opened, whether or not the modem answered
};

// The address part of a "+CSCA:" answer, as the modem wrote it ("\"+491710760000\",145").
std::string ServiceCentreFromAnswer(const std::string& answer);

// What a person can do about an error code, or "" when there is nothing to add.
std::string HintFor(std::uint32_t code, const GlobalOptions& options);

// The lines of an answer as the modem sent them ("ERROR", "+CME ERROR: 10"), joined with
// " | ", control characters escaped; "" for an empty answer.
std::string AnswerAsSent(const std::string& answer);

}  // namespace atsms::cli

#endif
