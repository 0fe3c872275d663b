// The event loop: moves bytes between the pseudo-terminal and the modem logic, lets the
// faults pace the answers, runs the timers and the control channel, until told to stop.
#ifndef ATSMS_SIM_SERVER_H
#define ATSMS_SIM_SERVER_H

#include <string>

#include "sim/AtInterpreter.h"
#include "sim/Clock.h"
#include "sim/Control.h"
#include "sim/Faults.h"
#include "sim/Pty.h"
#include "sim/Transcript.h"

namespace atsms::sim {

struct ServerParts {
    Pty& pty;
    AtInterpreter& modem;
    OutputLine& line;
    UnsolicitedTimer& unsolicited;
    ControlFifo* control;  // may be null
    Transcript& transcript;
    const Clock& clock;
    int stopFd;  // readable when a signal asks to stop
};

// Carries out a control command that stores a message (StoresMessage); returns the
// indications that AT+CNMI asks for.
std::string StoreMessage(AtInterpreter& modem, const ControlCommand& command);

class Server {
public:
    explicit Server(const ServerParts& parts) : m(parts) {}
    // Runs until the stop descriptor becomes readable or "quit" comes on the control FIFO.
    void Run();

private:
    void ReadClient();
    void WriteClient();
    void HandleControl();
    void ClientClosed();
    void Emit(const std::string& bytes);
    int PollTimeoutMs() const;

    ServerParts m;
    void Unplug();
    void Plug();

    bool m_bConnected = false;
    bool m_bQuit = false;
    std::string m_strUnsent;  // due bytes the terminal did not take yet
};

}  // namespace atsms::sim

#endif
