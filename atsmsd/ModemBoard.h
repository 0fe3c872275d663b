// What every modem worker last saw of its modem, for GET /v1/modems: shared between the
// workers, which write, and the API, which reads.
#ifndef ATSMS_SMSD_MODEM_BOARD_H
#define ATSMS_SMSD_MODEM_BOARD_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "atsmsd/Store.h"

namespace atsms::smsd {

struct ModemStatus {
    std::string port;
    std::string name;
    ModemLimits limits;
    bool connected = false;
    std::string manufacturer;
    std::string model;
    std::string operatorName;
    int signal = -1;  // AT+CSQ: 0 to 31, 99 unknown; -1 not asked
    std::string lastError;
    // Stopped for good until the configuration changes (a refused PIN), with the reason.
    bool stopped = false;
    std::string stopReason;
    // Since when it is connected (ms since the epoch), 0 while it is not.
    std::int64_t connectedSince = 0;
    // Messages it sent and received on the service's local day, since the service started.
    int sentToday = 0;
    int receivedToday = 0;
    // The last answer to the balance code (balance_code), when it came (ms since the epoch, 0
    // before one) and its status; the error code when the last try failed (0 when it did not).
    std::string balanceText;
    int balanceStatus = -1;
    std::int64_t balanceAt = 0;
    std::uint32_t balanceError = 0;
};

class CModemBoard {
public:
    using Clock = std::function<std::int64_t()>;
    // One entry per port, in this order, with the modems' names (by default the ports'); now
    // gives the time of connections and the day.
    explicit CModemBoard(const std::vector<std::string>& ports, Clock now = nullptr,
                         const std::vector<std::string>& names = {});

    // Called with the status after each change, outside the board's lock; set before the
    // writers start.
    void SetOnChange(std::function<void(const ModemStatus&)> onChange) {
        m_onChange = std::move(onChange);
    }
    // port: the modem's port or its name.
    void Update(const std::string& port, const std::function<void(ModemStatus&)>& change);
    void CountSent(const std::string& port);
    void CountReceived(const std::string& port);
    std::vector<ModemStatus> Snapshot() const;

private:
    // The local calendar day of a time, as a number that grows by one a day.
    static int LocalDay(std::int64_t ms);

    Clock m_now;
    std::function<void(const ModemStatus&)> m_onChange;
    mutable std::mutex m_mutex;
    std::vector<ModemStatus> m_statuses;
    std::vector<int> m_countedDays;  // the day of each entry's counts
};

}  // namespace atsms::smsd

#endif
