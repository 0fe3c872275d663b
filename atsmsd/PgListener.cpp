#include "atsmsd/PgListener.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace atsms::smsd {

namespace {

constexpr int kReconnectPauseMs = 1000;

}  // namespace

CPgListener::CPgListener(std::string url, std::string channel, std::function<void()> onNotify)
    : m_strUrl(std::move(url)), m_strChannel(std::move(channel)), m_onNotify(std::move(onNotify)) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_stopRead = fds[0];
        m_stopWrite = fds[1];
    }
}

CPgListener::~CPgListener() {
    Stop();
    for (const int fd : {m_stopRead, m_stopWrite}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool CPgListener::Listen() {
    return m_db.Open(m_strUrl) && m_db.Execute(("LISTEN " + m_strChannel).c_str());
}

bool CPgListener::Start() {
    if (m_stopRead < 0) {
        m_db.SetLastError("no pipe for the listener's stop");
        return false;
    }
    if (!Listen()) {
        return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CPgListener::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    (void)!::write(m_stopWrite, "s", 1);
    m_thread.join();
}

bool CPgListener::WaitForInput(int ms) {
    for (;;) {
        pollfd fds[2] = {{m_db.GetSocket(), POLLIN, 0}, {m_stopRead, POLLIN, 0}};
        const int n = ::poll(fds, 2, ms);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || (fds[1].revents & POLLIN) != 0) {
            m_bStopping = true;
            return false;
        }
        return n > 0;
    }
}

void CPgListener::Run() {
    while (!m_bStopping) {
        if (WaitForInput(-1)) {
            const int count = m_db.TakeNotifications();
            if (count > 0) {
                m_onNotify();
            }
            if (count >= 0) {
                continue;
            }
        }
        // The connection broke: opened again, every second until it opens.
        while (!m_bStopping && !Listen()) {
            pollfd stop = {m_stopRead, POLLIN, 0};
            if (::poll(&stop, 1, kReconnectPauseMs) != 0) {
                m_bStopping = true;
            }
        }
        if (!m_bStopping) {
            m_onNotify();
        }
    }
}

}  // namespace atsms::smsd
