// A deadline on the wrapping millisecond tick counter.
#ifndef ATSMS_SERIAL_TIMEOUT_H
#define ATSMS_SERIAL_TIMEOUT_H

#include <cstdint>

#include <atsms/Platform.h>

namespace atsms {

class CTimeout {
public:
    explicit CTimeout(IClock& clock) : m_clock(clock) {}
    virtual ~CTimeout() = default;

    void Start(std::uint32_t limitMs);
    // True once the tick counter has passed the deadline (strictly).
    bool IsExpired();

    std::uint32_t m_dwStartTick = 0;
    std::uint32_t m_dwDeadline = 0;
    bool m_bWrapped = false;

private:
    IClock& m_clock;
    std::uint32_t m_dwLimit = 0;
};

}  // namespace atsms

#endif
