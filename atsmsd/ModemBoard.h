// What every modem worker last saw of its modem, for GET /v1/modems: shared between the
// workers, which write, and the API, which reads.
#ifndef ATSMS_SMSD_MODEM_BOARD_H
#define ATSMS_SMSD_MODEM_BOARD_H

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace atsms::smsd {

struct ModemStatus {
    std::string port;
    bool connected = false;
    std::string manufacturer;
    std::string model;
    std::string operatorName;
    int signal = -1;  // AT+CSQ: 0 to 31, 99 unknown; -1 not asked
    std::string lastError;
    // Stopped for good until the configuration changes (a refused PIN), with the reason.
    bool stopped = false;
    std::string stopReason;
};

class CModemBoard {
public:
    // One entry per port, in this order.
    explicit CModemBoard(const std::vector<std::string>& ports);

    void Update(const std::string& port, const std::function<void(ModemStatus&)>& change);
    std::vector<ModemStatus> Snapshot() const;

private:
    mutable std::mutex m_mutex;
    std::vector<ModemStatus> m_statuses;
};

}  // namespace atsms::smsd

#endif
