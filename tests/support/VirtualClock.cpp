#include "support/VirtualClock.h"

namespace atsms::test {

std::vector<std::uint32_t> VirtualClock::FixedPauses() const {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t ms : m_sleeps) {
        if (ms != 200) {
            out.push_back(ms);
        }
    }
    return out;
}

}  // namespace atsms::test
