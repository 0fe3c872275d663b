// How a modem object paces its dialogue with the modem.
#ifndef ATSMS_PACING_H
#define ATSMS_PACING_H

namespace atsms {

// Fixed pauses between a command and the reading of its answer, and a 200 ms pause in
// front of every wait for received characters (the default).
constexpr int PACING_FIXED = 0;
// No pauses: each answer is read as soon as it is complete, the PDU of a message is written
// right after the modem's prompt.
constexpr int PACING_ANSWER = 1;

}  // namespace atsms

#endif
