#include "cli/Progress.h"

#include <chrono>

#if defined(_WIN32)
#include <io.h>
#define ATSMS_ISATTY _isatty
#define ATSMS_STDERR_FD 2
#else
#include <unistd.h>
#define ATSMS_ISATTY isatty
#define ATSMS_STDERR_FD STDERR_FILENO
#endif

namespace atsms::cli {

bool ProgressWanted(bool json, bool verbose) {
    return !json && !verbose && ATSMS_ISATTY(ATSMS_STDERR_FD) != 0;
}

Progress::Progress(bool enabled, std::string activity) : m_activity(std::move(activity)) {
    if (enabled) {
        m_thread = std::thread([this] { Run(); });
    }
}

Progress::~Progress() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Progress::SetActivity(std::string activity) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activity = std::move(activity);
}

void Progress::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_shown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_shown = false;
    }
}

void Progress::Run() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    // The first second passes quietly, so that quick exchanges leave no trace.
    for (int seconds = 1;; ++seconds) {
        if (m_wake.wait_until(lock, start + std::chrono::seconds(seconds),
                              [this] { return m_stop; })) {
            break;
        }
        std::fprintf(stderr, "\r\033[K%s... %d s", m_activity.c_str(), seconds);
        std::fflush(stderr);
        m_shown = true;
    }
    if (m_shown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

}  // namespace atsms::cli
