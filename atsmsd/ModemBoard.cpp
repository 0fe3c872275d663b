#include "atsmsd/ModemBoard.h"

namespace atsms::smsd {

CModemBoard::CModemBoard(const std::vector<std::string>& ports) {
    for (const std::string& port : ports) {
        ModemStatus status;
        status.port = port;
        m_statuses.push_back(status);
    }
}

void CModemBoard::Update(const std::string& port, const std::function<void(ModemStatus&)>& change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (ModemStatus& status : m_statuses) {
        if (status.port == port) {
            change(status);
        }
    }
}

std::vector<ModemStatus> CModemBoard::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statuses;
}

}  // namespace atsms::smsd
