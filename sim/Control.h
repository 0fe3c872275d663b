// The control channel: a FIFO that tests and demos write lines into while the simulator
// runs, to inject messages and switch faults.
//
//   deliver NUMBER TEXT        store an SMS-DELIVER from NUMBER (digits, +digits or a name)
//   deliver-ucs2 [OPTION]... SENDER TEXT   store a UCS2 message (options: see Preload.h)
//   deliver-long [OPTION]... SENDER TEXT   store the parts of a concatenated message
//   pdu [MEM] [STAT] HEX       store a PDU as AT+CMGR shows it (service-centre part first)
//   report REF [STATUS [NUMBER]]  store an SMS-STATUS-REPORT (status 0, own number)
//   urc LINE                   send LINE as an unsolicited result code
//   silent on|off              stop or resume answering
//   clear                      empty the storages
//   unplug / plug              the modem goes away (terminal and link removed) / comes back
//   quit                       stop the simulator
#ifndef ATSMS_SIM_CONTROL_H
#define ATSMS_SIM_CONTROL_H

#include <optional>
#include <string>
#include <vector>

#include "sim/Preload.h"

namespace atsms::sim {

struct ControlCommand {
    enum class Kind { Deliver, DeliverText, Pdu, Report, Urc, Silent, Clear, Unplug, Plug, Quit };
    Kind kind = Kind::Clear;
    TextMessage text;       // Deliver
    TextRequest request;    // DeliverText
    PduMessage pdu;         // Pdu
    int reference = 0;      // Report
    int status = 0;         // Report
    std::string recipient;  // Report: empty for the own number
    std::string line;       // Urc
    bool on = false;        // Silent
};

// Empty with an empty error for blank and "#" lines; empty with an error for a bad line.
std::optional<ControlCommand> ParseControlLine(const std::string& line, std::string& error);
// Whether the command stores a message (deliver, deliver-ucs2, deliver-long, pdu, report).
bool StoresMessage(const ControlCommand& command);

// The FIFO itself: created at Open (replacing nothing but an old FIFO), removed at Close.
class ControlFifo {
public:
    ControlFifo() = default;
    ControlFifo(const ControlFifo&) = delete;
    ControlFifo& operator=(const ControlFifo&) = delete;
    ~ControlFifo() { Close(); }

    bool Open(const std::string& path, std::string& error);
    void Close();
    int Fd() const { return m_nReadFd; }
    // The complete lines that have arrived; a partial line waits for its end.
    std::vector<std::string> ReadLines();

private:
    std::string m_strPath;
    int m_nReadFd = -1;
    int m_nKeepFd = -1;  // our own writer, so the FIFO never reports end of file
    std::string m_strPartial;
};

}  // namespace atsms::sim

#endif
