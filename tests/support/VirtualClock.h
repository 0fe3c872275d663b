// A clock for tests: time moves only when the code under test sleeps or waits.
#ifndef ATSMS_TESTS_VIRTUAL_CLOCK_H
#define ATSMS_TESTS_VIRTUAL_CLOCK_H

#include <cstdint>
#include <vector>

#include <atsms/Platform.h>

namespace atsms::test {

class VirtualClock final : public IClock {
public:
    // startTick lets a test put the 32-bit counter just before its wrap.
    explicit VirtualClock(std::uint32_t startTick = 1000) : m_base(startTick) {}

    std::uint32_t GetTickCount() override { return static_cast<std::uint32_t>(m_base + m_now); }
    void Sleep(std::uint32_t ms) override {
        m_sleeps.push_back(ms);
        m_now += ms;
    }

    // Milliseconds since the clock was made.
    std::uint64_t Now() const { return m_now; }
    void Advance(std::uint64_t ms) { m_now += ms; }
    void AdvanceTo(std::uint64_t t) {
        if (t > m_now) {
            m_now = t;
        }
    }
    const std::vector<std::uint32_t>& Sleeps() const { return m_sleeps; }
    void ClearSleeps() { m_sleeps.clear(); }
    // The sleeps of the code under test other than the reader's 200 ms pauses.
    std::vector<std::uint32_t> FixedPauses() const;

private:
    std::uint64_t m_base;
    std::uint64_t m_now = 0;
    std::vector<std::uint32_t> m_sleeps;
};

}  // namespace atsms::test

#endif
