#include "atsmsd/MetricsSources.h"

#include <algorithm>

namespace atsms::smsd {

namespace {

constexpr MessageState kStates[] = {
    MessageState::Queued, MessageState::Sending, MessageState::Sent,      MessageState::Delivered,
    MessageState::Failed, MessageState::Unknown, MessageState::Cancelled, MessageState::Expired};

}  // namespace

std::optional<double> SignalDbm(int rssi) {
    if (rssi < 0 || rssi > 31) {
        return std::nullopt;
    }
    return -113.0 + 2.0 * rssi;
}

void CollectStoreMetrics(CMetrics& metrics, IStore& store, std::function<std::int64_t()> now) {
    metrics.AddCollector([&store, now = std::move(now)](CMetrics& into) {
        const std::optional<MessageTally> tally = store.CountMessages();
        if (!tally) {
            // A scrape while the database fails shows no stale counts.
            into.Clear(kMessages);
            into.Clear(kQueueOldestSeconds);
            return;
        }
        // Every state, those without messages at 0.
        for (const MessageState state : kStates) {
            std::int64_t count = 0;
            for (const auto& [counted, number] : tally->byState) {
                count += counted == state ? number : 0;
            }
            into.Set(kMessages, {{"state", MessageStateName(state)}}, static_cast<double>(count));
        }
        const std::int64_t oldest = tally->oldestQueuedAt > 0
                                        ? std::max<std::int64_t>(0, now() - tally->oldestQueuedAt)
                                        : 0;
        into.Set(kQueueOldestSeconds, {}, static_cast<double>(oldest) / 1000.0);
    });
}

void CollectModemMetrics(CMetrics& metrics, CModemBoard& board) {
    metrics.AddCollector([&board](CMetrics& into) {
        for (const char* name : {kModemUp, kModemSignalDbm, kModemRegistered, kModemBalance}) {
            into.Clear(name);
        }
        for (const ModemStatus& status : board.Snapshot()) {
            const MetricLabels modem = {{"modem", status.name}};
            const bool up = status.connected && !status.stopped;
            into.Set(kModemUp, modem, up ? 1 : 0);
            // AT+COPS? names an operator only while the modem is registered on one.
            into.Set(kModemRegistered, modem, up && !status.operatorName.empty() ? 1 : 0);
            if (const std::optional<double> dbm = SignalDbm(status.signal); dbm && up) {
                into.Set(kModemSignalDbm, modem, *dbm);
            }
            if (const std::optional<double> balance = BalanceNumber(status.balanceText);
                balance && status.balanceAt > 0) {
                into.Set(kModemBalance, modem, *balance);
            }
        }
    });
}

}  // namespace atsms::smsd
