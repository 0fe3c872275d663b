// The metrics read at each scrape from what the service already keeps: the messages by state
// and the age of the oldest queued one (the store), and each modem's state (the modem board).
#ifndef ATSMS_SMSD_METRICS_SOURCES_H
#define ATSMS_SMSD_METRICS_SOURCES_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "atsmsd/BalanceNumber.h"
#include "atsmsd/Metrics.h"
#include "atsmsd/ModemBoard.h"
#include "atsmsd/Store.h"

namespace atsms::smsd {

// AT+CSQ's 0 to 31 in dBm (-113 + 2 * rssi); nothing for 99 (unknown) or not asked.
std::optional<double> SignalDbm(int rssi);

// Adds the collectors: atsmsd_messages, atsmsd_queue_oldest_seconds (now in ms since the
// epoch), and per modem atsmsd_modem_up, _signal_dbm, _registered and _balance.
void CollectStoreMetrics(CMetrics& metrics, IStore& store, std::function<std::int64_t()> now);
void CollectModemMetrics(CMetrics& metrics, CModemBoard& board);

}  // namespace atsms::smsd

#endif
