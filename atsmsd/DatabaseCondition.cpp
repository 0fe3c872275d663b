#include "atsmsd/DatabaseCondition.h"

namespace atsms::smsd {

void CDatabaseCondition::Failed(const std::string& what, const std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nFailures;
    const std::string cause = error.empty() ? std::string("unknown error") : error;
    if (cause == m_strError) {
        return;
    }
    m_strError = cause;
    m_log.Error("database: " + cause + ": " + what + "; logged again only when the cause changes");
}

bool CDatabaseCondition::Succeeded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_strError.empty()) {
        return false;
    }
    m_log.Info("database: writable again after " + std::to_string(m_nFailures) +
               " failed write(s)");
    m_strError.clear();
    m_nFailures = 0;
    return true;
}

bool CDatabaseCondition::IsFailing() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_strError.empty();
}

}  // namespace atsms::smsd
