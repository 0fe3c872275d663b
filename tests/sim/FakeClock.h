// A clock for the simulator's tests: time moves only when the test advances it.
#ifndef ATSMS_TESTS_SIM_FAKE_CLOCK_H
#define ATSMS_TESTS_SIM_FAKE_CLOCK_H

#include <chrono>

#include "sim/Clock.h"

namespace atsms::sim::test {

class FakeClock final : public Clock {
public:
    Micros Now() const override { return m_now; }
    Timestamp WallNow() const override {
        // Enough for tests that stay within the hour.
        Timestamp t = m_wall;
        long long total =
            t.second + std::chrono::duration_cast<std::chrono::seconds>(m_now).count();
        t.second = static_cast<int>(total % 60);
        t.minute += static_cast<int>(total / 60);
        return t;
    }

    void Advance(std::chrono::milliseconds ms) { m_now += ms; }
    void SetWall(const Timestamp& t) { m_wall = t; }

private:
    Micros m_now{0};
    Timestamp m_wall{2025, 8, 13, 12, 45, 3, 8};  // 2025-08-13 12:45:03 +02:00
};

}  // namespace atsms::sim::test

#endif
