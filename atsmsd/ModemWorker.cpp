#include "atsmsd/ModemWorker.h"

#include <algorithm>

#include "atsmsd/SendPolicy.h"
#include "atsmsd/Time.h"

namespace atsms::smsd {

namespace {

// In a long queue, the modem's notifications are taken (without waiting) after this many
// sends, so that what comes in is not held back.
constexpr int kSendsBetweenLooks = 10;
// The shortest time between two listings (a poll_interval of 0), and the longest wait.
constexpr std::int64_t kMinListGapMs = 25;
constexpr std::int64_t kLongestWaitMs = 60'000;
// The operator and the signal on the board are read again this often.
constexpr std::int64_t kNetworkIntervalMs = 60'000;
// A message that is due but that this modem did not take is looked at again this often.
constexpr std::int64_t kRecheckMs = 1000;
// The parts of a long message wait this long for the rest; then it goes into the inbox as far
// as it came, rather than never.
constexpr std::int64_t kIncompleteAfterMs = 24LL * 3600 * 1000;
// While the database refuses, what is kept is tried again this often.
constexpr std::int64_t kCatchUpPauseMs = 1000;
// Status reports handed over by the modem kept at most, the oldest given up beyond.
constexpr std::size_t kMaxUnstoredReports = 1000;

const char* OutcomeName(MessageState state) {
    return state == MessageState::Queued ? "queued again" : MessageStateName(state);
}

}  // namespace

SendOptions OptionsFor(const OutgoingRequest& request, const ModemConfig& modem) {
    SendOptions options;
    options.statusReport = request.statusReport.value_or(modem.statusReport);
    options.flash = request.flash.value_or(modem.flash);
    options.validityMinutes = request.validityMinutes.value_or(modem.validityMinutes);
    options.rejectDuplicates = modem.rejectDuplicates;
    options.encoding = modem.encoding;
    return options;
}

CModemWorker::CModemWorker(ModemConfig modem, WorkerPolicy policy, IStore& store,
                           CModemBoard& board, CLog& log, CWakeup& wakeup, LinkFactory makeLink,
                           Clock now)
    : m_modem(std::move(modem)),
      m_policy(policy),
      m_store(store),
      m_board(board),
      m_log(log),
      m_wakeup(wakeup),
      m_makeLink(std::move(makeLink)),
      m_now(std::move(now)),
      m_database(log) {
    // The name is what the records carry; a worker made without one goes by its port.
    if (m_modem.name.empty()) {
        m_modem.name = m_modem.port;
    }
    m_nListener = m_wakeup.AddListener([this] {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (m_pLink) {
            m_pLink->Interrupt();
        }
    });
}

CModemWorker::~CModemWorker() {
    Join();
    m_wakeup.RemoveListener(m_nListener);
}

void CModemWorker::Start() {
    m_thread = std::thread([this] { Run(); });
}

void CModemWorker::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CModemWorker::Stop(const std::string& reason) {
    m_bStopped = true;
    m_bConnected = false;
    if (m_pLink) {
        m_pLink->Disconnect();
    }
    m_store.SetModemOnline(m_modem.name, false);
    // What this modem would have sent may be another's now.
    m_wakeup.Notify();
    m_log.Error("modem " + m_modem.name + ": stopped until its configuration changes: " + reason);
    m_board.Update(m_modem.port, [&reason](ModemStatus& status) {
        status.connected = false;
        status.stopped = true;
        status.stopReason = reason;
        status.lastError = reason;
    });
}

void CModemWorker::Lost(const std::string& why) {
    m_bConnected = false;
    if (m_pLink) {
        m_pLink->Disconnect();
    }
    m_store.SetModemOnline(m_modem.name, false);
    m_wakeup.Notify();
    m_log.Warning("modem " + m_modem.name + ": connection lost: " + why);
    m_strFailure.clear();
    m_board.Update(m_modem.port, [&why](ModemStatus& status) {
        status.connected = false;
        status.lastError = why;
    });
}

bool CModemWorker::Connect() {
    if (m_bStopped) {
        return false;
    }
    if (!m_bRefusalChecked) {
        m_bRefusalChecked = true;
        if (const std::optional<std::string> refusal =
                m_store.GetModemRefusal(m_modem.port, m_strPinFingerprint)) {
            Stop(*refusal + " (before; the PIN file must change for another try)");
            return false;
        }
    }
    // One link for the life of the worker, so that it keeps what it knows of the SIM.
    if (!m_pLink) {
        std::unique_ptr<IModemLink> link = m_makeLink();
        std::lock_guard<std::mutex> lock(m_linkMutex);
        m_pLink = std::move(link);
    }
    if (!m_pLink->Connect()) {
        const std::uint32_t error = m_pLink->GetLastError();
        m_pLink->Disconnect();
        if (IsSimLockError(error)) {
            const std::string reason = DescribeError(error);
            m_store.SetModemRefusal(m_modem.port, m_strPinFingerprint, reason, m_now());
            Stop(reason);
            return false;
        }
        std::string why = m_pLink->DescribeConnectFailure();
        if (why.empty()) {
            why = DescribeError(error);
        }
        // One line per cause, not per attempt: again only when the cause changes.
        if (why != m_strFailure) {
            m_strFailure = why;
            m_log.Warning("modem " + m_modem.name + ": cannot connect: " + why +
                          " (tried again with a growing pause)");
        }
        m_board.Update(m_modem.port, [&why](ModemStatus& status) {
            status.connected = false;
            status.lastError = why;
        });
        return false;
    }
    m_strFailure.clear();
    ModemStatus identity;
    m_pLink->Identify(identity);
    m_llNetworkAt = m_now();
    const bool notifications = m_pLink->EnableNotifications();
    m_bConnected = true;
    m_bListDue = true;
    m_store.SetModemOnline(m_modem.name, true);
    // The spread of the queue changed: the other workers look again.
    m_wakeup.Notify();
    m_board.Update(m_modem.port, [&identity](ModemStatus& status) {
        status.connected = true;
        status.manufacturer = identity.manufacturer;
        status.model = identity.model;
        status.operatorName = identity.operatorName;
        status.signal = identity.signal;
    });
    // The port once here: the other lines name the modem as the API does.
    m_log.Info("modem " + m_modem.name + ": connected (" + m_modem.port + ", " +
               identity.manufacturer + " " + identity.model +
               (notifications ? ", notifications" : ", polling") + ")");
    return true;
}

bool CModemWorker::ReceiveStored() {
    std::vector<StoredMessage> stored;
    const CModemOccupied occupied(m_store, m_modem.name);
    m_llLastListAt = m_now();
    m_bListDue = false;
    if (!m_pLink->List(stored)) {
        const std::uint32_t error = m_pLink->GetLastError();
        if (IsConnectionError(error)) {
            Lost(DescribeError(error));
            return false;
        }
        m_log.Warning("modem " + m_modem.name + ": listing failed: " + DescribeError(error));
        return true;
    }
    CatchUp();
    // What the modem no longer holds was deleted there: a message that comes to its place
    // next is one of its own.
    std::vector<ReceivedPlace> listed;
    for (const StoredMessage& message : stored) {
        listed.push_back(ReceivedPlace{message.storage, message.index, message.pdu});
    }
    if (!m_store.ForgetReceivedExcept(m_modem.name, listed)) {
        m_database.Failed(
            "the places of deleted messages are not forgotten yet (at the next "
            "listing)",
            m_store.GetLastError());
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const StoredMessage& message = stored[i];
        const std::int64_t now = m_now();
        bool committed = false;
        if (message.type == 0) {
            ReceivedPart part;
            part.modem = m_modem.name;
            part.sender = message.sender;
            part.text = message.text;
            part.serviceCentreTime = message.serviceCentreTime;
            part.concatReference = message.concatReference;
            part.concatPart = message.concatPart;
            part.concatTotal = message.concatTotal;
            part.pdu = message.pdu;
            part.storage = message.storage;
            part.index = message.index;
            StoredPart result;
            committed = m_store.StoreReceivedPart(part, m_policy.hooks, now, result);
            if (!committed) {
                m_database.Failed(
                    "a received message was not stored (it stays on the modem and is read "
                    "again)",
                    m_store.GetLastError());
                continue;
            }
            WritesSucceed();
            if (result.inboxId > 0) {
                m_log.Info("modem " + m_modem.name + ": message from " + message.sender +
                           " in the inbox as " + std::to_string(result.inboxId) + " " +
                           m_log.Text(message.text));
                if (m_policy.hooks.exec || m_policy.hooks.webhook) {
                    m_wakeup.Notify();
                }
            }
        } else if (message.type == 2) {
            // Before its send's outcome is recorded a report would match nothing.
            committed = m_unrecorded.empty() &&
                        ApplyReport(message, "it stays on the modem and is read again");
        } else if (m_passedOver.insert(message.pdu).second) {
            m_log.Warning("modem " + m_modem.name + ": stored message " +
                          std::to_string(message.index) +
                          (message.type == 1 ? " is an outgoing one; left there"
                                             : " cannot be read; left there"));
        }
        // Only what the database holds is deleted from the modem.
        if (!committed) {
            continue;
        }
        if (!m_pLink->Delete(message.index)) {
            const std::uint32_t error = m_pLink->GetLastError();
            if (IsConnectionError(error)) {
                Lost(DescribeError(error));
                return false;
            }
        } else if (message.type == 0 && !m_store.ForgetReceived(m_modem.name, listed[i])) {
            m_database.Failed(
                "the place of a deleted message is not forgotten yet (at the next "
                "listing)",
                m_store.GetLastError());
        }
    }
    const std::int64_t now = m_now();
    const int incomplete =
        m_store.CompleteStaleParts(now - kIncompleteAfterMs, m_policy.hooks, now);
    if (incomplete > 0) {
        m_log.Warning("inbox: " + std::to_string(incomplete) +
                      " long message(s) stored without the parts that never came");
    }
    return true;
}

bool CModemWorker::ApplyReport(const StoredMessage& report, const char* kept) {
    StatusReport matched;
    matched.modem = m_modem.name;
    matched.reference = report.reference;
    matched.recipient = report.sender;
    matched.serviceCentreTime = ParseTimestamp(report.serviceCentreTime);
    matched.dischargeTime = ParseTimestamp(report.dischargeTime);
    matched.status = report.status;
    const std::int64_t id = m_store.ApplyStatusReport(matched, m_now());
    if (id < 0) {
        m_database.Failed("a status report for reference " + std::to_string(report.reference) +
                              " was not stored (" + kept + ")",
                          m_store.GetLastError());
        return false;
    }
    WritesSucceed();
    if (id > 0) {
        m_log.Info("modem " + m_modem.name + ": status report " + std::to_string(report.status) +
                   " for message " + std::to_string(id) + " (reference " +
                   std::to_string(report.reference) + ")");
    } else {
        m_log.Warning("modem " + m_modem.name + ": a status report for reference " +
                      std::to_string(report.reference) + " matches no message");
    }
    return true;
}

void CModemWorker::HandleReport(const StoredMessage& report) {
    // In order behind those kept, and behind the outcomes it may be the report of.
    if (m_unrecorded.empty() && m_unstoredReports.empty() &&
        ApplyReport(report, "kept until the database takes it")) {
        return;
    }
    if (m_unstoredReports.size() >= kMaxUnstoredReports) {
        m_log.Error("modem " + m_modem.name + ": a status report for reference " +
                    std::to_string(m_unstoredReports.front().reference) +
                    " is given up: too many wait for the database");
        m_unstoredReports.pop_front();
    }
    m_unstoredReports.push_back(report);
}

void CModemWorker::WritesSucceed() {
    // What stayed on the modem meanwhile is read again at once.
    if (m_database.Succeeded()) {
        m_bListDue = true;
    }
}

bool CModemWorker::Record(const Outcome& outcome) {
    bool recorded = false;
    switch (outcome.state) {
        case MessageState::Sent:
            recorded =
                m_store.MarkSent(outcome.id, outcome.references, outcome.statusReport, outcome.at);
            break;
        case MessageState::Failed:
            recorded = m_store.MarkFailed(outcome.id, outcome.error, outcome.references,
                                          outcome.statusReport, outcome.at);
            break;
        case MessageState::Unknown:
            recorded = m_store.MarkUnknown(outcome.id, outcome.error, outcome.references,
                                           outcome.statusReport, outcome.at);
            break;
        default:
            recorded = m_store.Requeue(outcome.id, outcome.error, outcome.nextAttemptAt);
            break;
    }
    if (recorded) {
        WritesSucceed();
        return true;
    }
    const std::string error = m_store.GetLastError();
    const std::string id = std::to_string(outcome.id);
    // One that is no longer sending (taken for cut off meanwhile) keeps the state it has.
    const std::optional<Message> message = m_store.GetMessage(outcome.id);
    if (message && message->state != MessageState::Sending) {
        m_log.Warning("message " + id + ": not recorded as " + OutcomeName(outcome.state) +
                      ": it is " + MessageStateName(message->state) + " meanwhile");
        return true;
    }
    m_database.Failed("message " + id + " is not recorded as " + OutcomeName(outcome.state) +
                          " yet (kept, and recorded once the database takes it)",
                      error);
    return false;
}

void CModemWorker::Keep(Outcome outcome) {
    if (!m_unrecorded.empty() || !Record(outcome)) {
        m_unrecorded.push_back(std::move(outcome));
        m_llCatchUpAt = m_now() + kCatchUpPauseMs;
    }
}

bool CModemWorker::CatchUp() {
    if (m_unrecorded.empty() && m_unstoredReports.empty()) {
        return true;
    }
    if (m_now() < m_llCatchUpAt) {
        return false;
    }
    m_llCatchUpAt = m_now() + kCatchUpPauseMs;
    while (!m_unrecorded.empty()) {
        if (!Record(m_unrecorded.front())) {
            return false;
        }
        m_unrecorded.pop_front();
        // The reports of that send wait on the modem.
        m_bListDue = true;
    }
    while (!m_unstoredReports.empty()) {
        if (!ApplyReport(m_unstoredReports.front(), "kept until the database takes it")) {
            return false;
        }
        m_unstoredReports.pop_front();
    }
    return true;
}

void CModemWorker::RecordAndClaimNext(Outcome outcome) {
    if (m_unrecorded.empty() && m_unstoredReports.empty() && m_bConnected &&
        !m_wakeup.IsStopping()) {
        bool recorded = false;
        m_held = m_store.MarkSentAndClaimNext(outcome.id, outcome.references, outcome.statusReport,
                                              outcome.at, m_modem.name, m_now(), recorded);
        if (recorded) {
            WritesSucceed();
            return;
        }
    }
    Keep(std::move(outcome));
}

bool CModemWorker::ReleaseHeld() {
    if (!m_held) {
        return true;
    }
    if (!m_store.ReleaseClaim(m_held->id)) {
        // Kept: sent when the worker goes on, else cut off at the next start.
        m_database.Failed("message " + std::to_string(m_held->id) +
                              " is not queued again yet (claimed, not sent)",
                          m_store.GetLastError());
        return false;
    }
    m_held.reset();
    return true;
}

bool CModemWorker::SendNext() {
    std::optional<Message> message = std::move(m_held);
    m_held.reset();
    if (!message) {
        if (!CatchUp()) {
            return false;
        }
        message = m_store.ClaimNextMessage(m_modem.name, m_now());
        if (!message) {
            return false;
        }
    }
    const SendOptions options = OptionsFor(message->request, m_modem);
    const std::string id = std::to_string(message->id);
    m_log.Info("message " + id + ": sending by " + m_modem.port + " to " + message->request.to);
    const SendAttempt attempt = m_pLink->Send(message->request.to, message->request.text, options);
    Outcome outcome;
    outcome.id = message->id;
    outcome.references = attempt.references;
    outcome.statusReport = options.statusReport;
    outcome.at = m_now();
    if (attempt.parts >= 1) {
        m_log.Info("message " + id + ": sent in " + std::to_string(attempt.parts) + " part(s)");
        RecordAndClaimNext(std::move(outcome));
        return true;
    }
    const std::string error = DescribeError(attempt.error);
    const int sent = static_cast<int>(attempt.references.size());
    switch (JudgeSendFailure(attempt.error, sent, attempt.pduWritten)) {
        case SendVerdict::Retry:
            if (message->attempts + 1 >= m_policy.attempts) {
                outcome.state = MessageState::Failed;
                outcome.error =
                    error + " after " + std::to_string(message->attempts + 1) + " attempts";
                m_log.Warning("message " + id + ": failed: " + error);
            } else {
                const std::int64_t delay = RetryDelayMs(
                    message->attempts + 1, m_policy.retryDelayMs, m_policy.retryMaxDelayMs);
                outcome.state = MessageState::Queued;
                outcome.error = error;
                outcome.nextAttemptAt = outcome.at + delay;
                m_log.Warning("message " + id + ": " + error + "; tried again in " +
                              std::to_string(delay / 1000) + " s");
            }
            break;
        case SendVerdict::Fail:
            outcome.state = MessageState::Failed;
            outcome.error =
                sent > 0 ? error + " after " + std::to_string(sent) + " part(s) went out" : error;
            m_log.Warning("message " + id + ": failed: " + error);
            break;
        case SendVerdict::Unknown:
            outcome.state = MessageState::Unknown;
            outcome.error = error + "; part " + std::to_string(sent + 1) +
                            " may have gone out, so the message is not sent again";
            m_log.Warning("message " + id + ": unknown: " + error);
            break;
        case SendVerdict::StopModem:
            outcome.state = MessageState::Queued;
            outcome.error = error;
            outcome.nextAttemptAt = outcome.at;
            Keep(outcome);
            Stop(error);
            return false;
    }
    Keep(outcome);
    if (IsConnectionError(attempt.error)) {
        Lost(error);
        return false;
    }
    return true;
}

bool CModemWorker::WaitForModem(std::uint32_t ms) {
    StoredMessage report;
    const int result = m_pLink->Wait(ms, report);
    if (result < 0) {
        Lost(DescribeError(m_pLink->GetLastError()));
        return false;
    }
    if (result == atsms::NOTIFY_MESSAGE || result == atsms::NOTIFY_REPORT_STORED) {
        m_bListDue = true;
    } else if (result == atsms::NOTIFY_REPORT) {
        HandleReport(report);
    }
    return true;
}

std::int64_t CModemWorker::NextLookAt() {
    const std::int64_t now = m_now();
    std::int64_t at = m_llLastListAt + std::max(m_modem.pollMs, kMinListGapMs);
    if (const std::optional<std::int64_t> due = m_store.GetNextDueAt(m_modem.name)) {
        at = std::min(at, *due <= now ? now + kRecheckMs : *due);
    }
    if (!m_unrecorded.empty() || !m_unstoredReports.empty()) {
        at = std::min(at, m_llCatchUpAt);
    }
    if (!m_modem.balanceCode.empty()) {
        at = std::min(at, m_llBalanceAt + m_modem.balanceIntervalMs);
    }
    at = std::min(at, m_llNetworkAt + kNetworkIntervalMs);
    return std::min(at, now + kLongestWaitMs);
}

void CModemWorker::Run() {
    // The worker's statements go on a connection of its own where the database gives one.
    const CStoreLease lease = m_store.LeaseConnection();
    std::int64_t reconnectDelay = m_policy.reconnectDelayMs;
    while (!m_wakeup.IsStopping()) {
        // Outcomes are recorded whatever the modem does meanwhile.
        CatchUp();
        if (m_bStopped) {
            m_wakeup.Wait(m_unrecorded.empty() && m_unstoredReports.empty() ? kLongestWaitMs
                                                                            : kRecheckMs);
            continue;
        }
        if (!m_bConnected) {
            if (!Connect()) {
                // The wakeup is shared; a pause is cut short only by the stop.
                const std::int64_t until = m_now() + reconnectDelay;
                while (!m_wakeup.IsStopping() && m_now() < until) {
                    m_wakeup.Wait(until - m_now());
                }
                reconnectDelay = std::min(reconnectDelay * 2, m_policy.reconnectMaxDelayMs);
                continue;
            }
            reconnectDelay = m_policy.reconnectDelayMs;
        }
        if (m_bListDue || m_now() - m_llLastListAt >= std::max(m_modem.pollMs, kMinListGapMs)) {
            if (!ReceiveStored()) {
                continue;
            }
        }
        // USSD between sends, never inside one.
        while (m_bConnected && !m_wakeup.IsStopping() && ServeUssd()) {
        }
        if (m_bConnected && !m_wakeup.IsStopping()) {
            CheckBalance();
            RefreshNetwork();
        }
        // Every due message, one after another, with no pause: the modem paces them.
        bool looked = true;
        for (int sent = 1; m_bConnected && !m_wakeup.IsStopping() && SendNext(); ++sent) {
            ServeUssd();
            if (sent % kSendsBetweenLooks == 0) {
                looked = WaitForModem(0) && (!m_bListDue || ReceiveStored());
                if (!looked) {
                    break;
                }
            }
        }
        ReleaseHeld();
        if (looked && m_bConnected && !m_wakeup.IsStopping()) {
            const std::int64_t wait = std::max<std::int64_t>(0, NextLookAt() - m_now());
            WaitForModem(static_cast<std::uint32_t>(wait));
        }
    }
    ReleaseHeld();
    if (m_pLink) {
        m_pLink->Disconnect();
    }
    m_log.Info("modem " + m_modem.name + ": worker stopped");
}

bool CModemWorker::ServeUssd() {
    std::optional<UssdRequest> request;
    if (m_pUssdDesk == nullptr || !m_pLink || !(request = m_pUssdDesk->Take(m_modem.name))) {
        return false;
    }
    const CModemOccupied occupied(m_store, m_modem.name);
    m_log.Info("modem " + m_modem.name + ": USSD " + request->code);
    UssdOutcome outcome = m_pLink->Ussd(request->code, request->replies);
    if (outcome.error != 0) {
        m_log.Warning("modem " + m_modem.name + ": USSD " + request->code + " failed: error " +
                      std::to_string(outcome.error));
    }
    m_pUssdDesk->Answer(request->id, std::move(outcome));
    return true;
}

bool CModemWorker::RefreshNetwork() {
    const std::int64_t now = m_now();
    if (!m_pLink || (now - m_llNetworkAt < kNetworkIntervalMs && now >= m_llNetworkAt)) {
        return false;
    }
    m_llNetworkAt = now;
    const CModemOccupied occupied(m_store, m_modem.name);
    ModemStatus network;
    if (!m_pLink->ReadNetwork(network)) {
        return false;
    }
    m_board.Update(m_modem.port, [&network](ModemStatus& status) {
        status.operatorName = network.operatorName;
        status.signal = network.signal;
    });
    return true;
}

bool CModemWorker::CheckBalance() {
    if (m_modem.balanceCode.empty() || !m_pLink ||
        (m_llBalanceAt >= 0 && m_now() - m_llBalanceAt < m_modem.balanceIntervalMs)) {
        return false;
    }
    m_llBalanceAt = m_now();
    const CModemOccupied occupied(m_store, m_modem.name);
    const UssdOutcome outcome = m_pLink->Ussd(m_modem.balanceCode, {});
    const std::int64_t at = m_llBalanceAt;
    m_board.Update(m_modem.port, [&](ModemStatus& status) {
        status.balanceError = outcome.error;
        if (outcome.error == 0 && !outcome.answers.empty()) {
            status.balanceText = outcome.answers.back().text;
            status.balanceStatus = outcome.answers.back().status;
            status.balanceAt = at;
        }
    });
    if (outcome.error != 0) {
        m_log.Warning("modem " + m_modem.name + ": balance code " + m_modem.balanceCode +
                      " failed: error " + std::to_string(outcome.error));
    }
    return true;
}

}  // namespace atsms::smsd
