// The operating system's millisecond tick counter and sleep.
#ifndef ATSMS_PLATFORM_SYSTEM_CLOCK_H
#define ATSMS_PLATFORM_SYSTEM_CLOCK_H

#include <atsms/Platform.h>

namespace atsms {

class SystemClock final : public IClock {
public:
    // Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
    std::uint32_t GetTickCount() override;
    void Sleep(std::uint32_t ms) override;
};

}  // namespace atsms

#endif
