// The faults a test can switch on between the modem and its line: silence, a delay before
// every answer, a slow line that delivers answers in small chunks, and unsolicited lines at
// intervals. Pure scheduling on the injected clock; the server does the writing.
#ifndef ATSMS_SIM_FAULTS_H
#define ATSMS_SIM_FAULTS_H

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/Clock.h"

namespace atsms::sim {

struct LineFaults {
    bool silent = false;        // the modem never answers
    Micros delay{0};            // each answer leaves this long after it was made
    Micros byteTime{0};         // slow line: transmission time of one byte (0: at once)
    std::size_t chunkSize = 8;  // slow line: bytes per write
};

// The modem's output, queued until the line lets it go.
class OutputLine {
public:
    explicit OutputLine(const LineFaults& faults) : m_faults(faults) {}

    void SetSilent(bool silent) { m_faults.silent = silent; }
    bool Silent() const { return m_faults.silent; }
    void Push(const std::string& bytes, Micros now);
    // The bytes whose time has come, in order; they leave the queue.
    std::string TakeDue(Micros now);
    std::optional<Micros> NextDue() const;
    bool Empty() const { return m_aQueue.empty(); }
    // The port was closed: what was still on its way is lost.
    void Clear();

private:
    struct Piece {
        Micros due;
        std::string bytes;
    };
    LineFaults m_faults;
    std::deque<Piece> m_aQueue;
    Micros m_lineFreeAt{0};
};

struct UnsolicitedLine {
    Micros interval{0};
    std::string line;  // as the modem sends it, without framing: "RING", "^RSSI:10"
};

// Lines sent on their own every interval, the first one interval after Start.
class UnsolicitedTimer {
public:
    explicit UnsolicitedTimer(std::vector<UnsolicitedLine> lines) : m_aLines(std::move(lines)) {}

    void Start(Micros now);
    std::vector<std::string> TakeDue(Micros now);
    std::optional<Micros> NextDue() const;

private:
    std::vector<UnsolicitedLine> m_aLines;
    std::vector<Micros> m_aNext;
};

}  // namespace atsms::sim

#endif
