#include "atsmsd/ModemBoard.h"

#include <ctime>
#include <optional>

#include "atsmsd/Time.h"

namespace atsms::smsd {

CModemBoard::CModemBoard(const std::vector<std::string>& ports, Clock now,
                         const std::vector<std::string>& names)
    : m_now(now ? std::move(now) : Clock(NowMs)) {
    const int today = LocalDay(m_now());
    for (std::size_t i = 0; i < ports.size(); ++i) {
        ModemStatus status;
        status.port = ports[i];
        status.name = i < names.size() ? names[i] : ports[i];
        m_statuses.push_back(status);
        m_countedDays.push_back(today);
    }
}

int CModemBoard::LocalDay(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return (local.tm_year + 1900) * 400 + local.tm_yday;
}

void CModemBoard::Update(const std::string& port, const std::function<void(ModemStatus&)>& change) {
    std::optional<ModemStatus> changed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::int64_t now = m_now();
        const int today = LocalDay(now);
        for (std::size_t i = 0; i < m_statuses.size(); ++i) {
            ModemStatus& status = m_statuses[i];
            // The workers know their port, the records the modem's name.
            if (status.port != port && status.name != port) {
                continue;
            }
            if (m_countedDays[i] != today) {
                m_countedDays[i] = today;
                status.sentToday = 0;
                status.receivedToday = 0;
            }
            const bool wasConnected = status.connected;
            change(status);
            if (status.connected != wasConnected) {
                status.connectedSince = status.connected ? now : 0;
            }
            changed = status;
        }
    }
    if (changed && m_onChange) {
        m_onChange(*changed);
    }
}

void CModemBoard::CountSent(const std::string& port) {
    Update(port, [](ModemStatus& status) { ++status.sentToday; });
}

void CModemBoard::CountReceived(const std::string& port) {
    Update(port, [](ModemStatus& status) { ++status.receivedToday; });
}

std::vector<ModemStatus> CModemBoard::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<ModemStatus> statuses = m_statuses;
    const int today = LocalDay(m_now());
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        if (m_countedDays[i] != today) {
            statuses[i].sentToday = 0;
            statuses[i].receivedToday = 0;
        }
    }
    return statuses;
}

}  // namespace atsms::smsd
