#include "cli/ReportWait.h"

#include <algorithm>
#include <chrono>

#include "cli/Inbox.h"
#include "cli/Utf8.h"

namespace atsms::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Shows the report if it answers one of the references still waiting; true when it did.
bool TakeReport(const MessageRecord& report, std::vector<int>& waiting, Output& output,
                bool& allDelivered) {
    if (report.type != 2) {
        return false;
    }
    const auto it = std::find(waiting.begin(), waiting.end(), report.reference);
    if (it == waiting.end() || !IsFinalStatus(report.status)) {
        return it != waiting.end();  // an interim report of ours: it may go
    }
    waiting.erase(it);
    const bool delivered = IsDelivered(report.status);
    allDelivered = allDelivered && delivered;
    const std::string text = Windows1252ToUtf8(CGSMModem::GetDeliveryStatusText(report.status));
    if (output.Json()) {
        output.Record({{"reference", static_cast<std::int64_t>(report.reference)},
                       {"status", static_cast<std::int64_t>(report.status)},
                       {"status_text", text},
                       {"delivered", delivered},
                       {"discharge_time_iso", report.dischargeTimeISO}});
    } else {
        output.Value("report", "reference " + std::to_string(report.reference) + ": " +
                                   (delivered ? "delivered" : "not delivered") + " (" + text + ")");
    }
    return true;
}

}  // namespace

bool IsFinalStatus(int status) {
    return status < 0x20 || status >= 0x40;
}

bool IsDelivered(int status) {
    return status >= 0 && status < 0x20;
}

int WaitForReports(ModemSession& session, std::vector<int> references, int seconds) {
    CGSMModem& modem = session.Modem();
    Output& output = session.Out();
    bool allDelivered = true;
    const Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
    while (!references.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        const int notification =
            modem.DoWaitForNotification(static_cast<std::uint32_t>(left.count()));
        if (notification < 0) {
            return session.Fail();
        }
        if (notification == NOTIFY_REPORT) {
            TakeReport(MessageFromModem(modem), references, output, allDelivered);
        } else if (notification == NOTIFY_MESSAGE || notification == NOTIFY_REPORT_STORED) {
            const std::string storage = modem.GetNotificationStorage();
            const int index = modem.GetNotificationIndex();
            if (!storage.empty() && !modem.DoSelectSMSStorage(storage.c_str())) {
                continue;
            }
            if (modem.DoReadSMSAt(index) != 2) {
                continue;
            }
            if (TakeReport(MessageFromModem(modem), references, output, allDelivered) &&
                !output.Failed()) {
                modem.DoDeleteSMSAt(index);
            }
        }
        if (output.Failed()) {
            return 1;
        }
    }
    for (const int reference : references) {
        output.Warning("no status report for reference " + std::to_string(reference) +
                       " came within " + std::to_string(seconds) + " s");
    }
    return references.empty() && allDelivered ? 0 : 1;
}

}  // namespace atsms::cli
