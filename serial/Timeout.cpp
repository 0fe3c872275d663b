#include "serial/Timeout.h"

namespace atsms {

void CTimeout::Start(std::uint32_t limitMs) {
    m_dwStartTick = m_clock.GetTickCount();
    m_dwLimit = limitMs;
    m_dwDeadline = m_dwStartTick + limitMs;
    m_bWrapped = m_dwDeadline < m_dwStartTick;
}

bool CTimeout::IsExpired() {
    const std::uint32_t now = m_clock.GetTickCount();
    if (m_bWrapped && now < m_dwStartTick) {
        m_bWrapped = false;
    }
    // The elapsed time modulo 2^32 also counts a counter that passed both the deadline and
    // zero between two tests, which comparing with the deadline alone would miss.
    return static_cast<std::uint32_t>(now - m_dwStartTick) > m_dwLimit;
}

}  // namespace atsms
