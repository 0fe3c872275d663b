// The transcript log: every byte that passes the line, one entry per read or write, with
// the time since start and the direction, control characters escaped.
#ifndef ATSMS_SIM_TRANSCRIPT_H
#define ATSMS_SIM_TRANSCRIPT_H

#include <ostream>
#include <string>

#include "sim/Clock.h"

namespace atsms::sim {

class Transcript {
public:
    // No output stream: nothing is logged.
    Transcript(std::ostream* out, Micros start) : m_pOut(out), m_start(start) {}

    // "[   1.234] << AT\r"  (received from the client)
    void Received(const std::string& bytes, Micros now) { Write("<<", bytes, now); }
    // "[   1.240] >> \r\nOK\r\n"  (sent to the client)
    void Sent(const std::string& bytes, Micros now) { Write(">>", bytes, now); }
    // "[   5.000] -- client closed the port"
    void Note(const std::string& text, Micros now) { Write("--", text, now, false); }

private:
    void Write(const char* direction, const std::string& bytes, Micros now, bool escape = true);

    std::ostream* m_pOut;
    Micros m_start;
};

}  // namespace atsms::sim

#endif
