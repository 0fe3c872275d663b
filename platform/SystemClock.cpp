#include "platform/SystemClock.h"

#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace atsms {

std::uint32_t SystemClock::GetTickCount() {
#if defined(_WIN32)
    return static_cast<std::uint32_t>(::GetTickCount());
#else
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(ms));
#endif
}

void SystemClock::Sleep(std::uint32_t ms) {
#if defined(_WIN32)
    ::Sleep(ms);
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
#endif
}

}  // namespace atsms
