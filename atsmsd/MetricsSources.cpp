#include "atsmsd/MetricsSources.h"

#include <cstdlib>

namespace atsms::smsd {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr MessageState kStates[] = {
    MessageState::Queued, MessageState::Sending, MessageState::Sent,      MessageState::Delivered,
    MessageState::Failed, MessageState::Unknown, MessageState::Cancelled, MessageState::Expired};

}  // namespace

std::optional<double> BalanceNumber(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && !IsDigit(text[start])) {
        ++start;
    }
    if (start == text.size()) {
        return std::nullopt;
    }
    const bool negative = start > 0 && text[start - 1] == '-';
    // The run: digits and separators each followed by a digit.
    std::size_t end = start;
    while (end < text.size() &&
           (IsDigit(text[end]) || ((text[end] == '.' || text[end] == ',') &&
                                   end + 1 < text.size() && IsDigit(text[end + 1])))) {
        ++end;
    }
    const std::string run = text.substr(start, end - start);
    const std::size_t last = run.find_last_of(".,");
    std::size_t decimal = std::string::npos;
    if (last != std::string::npos) {
        const bool both = run.find(run[last] == '.' ? ',' : '.') != std::string::npos;
        const bool repeated = run.find(run[last]) != last;
        decimal = both || !repeated ? last : std::string::npos;
    }
    std::string plain;
    for (std::size_t i = 0; i < run.size(); ++i) {
        if (IsDigit(run[i])) {
            plain += run[i];
        } else if (i == decimal) {
            plain += '.';
        }
    }
    const double value = std::strtod(plain.c_str(), nullptr);
    return negative ? -value : value;
}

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
