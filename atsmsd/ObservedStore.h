// A store that tells what changed: every write that committed is published on the event hub
// (the message or inbox entry as the API shows it) and counted on the modem board (the
// messages each modem sent and received today). It wraps the real store, so that neither the
// workers nor the API need to know who watches.
#ifndef ATSMS_SMSD_OBSERVED_STORE_H
#define ATSMS_SMSD_OBSERVED_STORE_H

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "atsmsd/ApiJson.h"
#include "atsmsd/EventHub.h"
#include "atsmsd/Metrics.h"
#include "atsmsd/ModemBoard.h"
#include "atsmsd/Store.h"

namespace atsms::smsd {

class CObservedStore : public IStore {
public:
    CObservedStore(IStore& store, CEventHub& hub, CModemBoard& board)
        : m_store(store), m_hub(hub), m_board(board) {}

    // Before the writers start: the send options a message that leaves them out shows, as in
    // GET /v1/messages/{id}.
    void SetModemDefaults(ModemDefaults defaults) { m_defaults = std::move(defaults); }
    // Before the writers start: where the sends (atsmsd_sent_total, atsmsd_send_errors_total,
    // atsmsd_send_seconds from the claim to the recorded answer) and the received messages
    // are counted; now gives the time of a requeue.
    void SetMetrics(CMetrics* metrics, std::function<std::int64_t()> now) {
        m_pMetrics = metrics;
        m_now = std::move(now);
    }

    bool Open() override { return m_store.Open(); }
    int GetSchemaVersion() override { return m_store.GetSchemaVersion(); }
    std::string GetLastError() const override { return m_store.GetLastError(); }
    CStoreLease LeaseConnection() override { return m_store.LeaseConnection(); }

    void SetSendPlan(const SendPlan& plan) override { m_store.SetSendPlan(plan); }
    void SetModemOnline(const std::string& modem, bool online) override {
        m_store.SetModemOnline(modem, online);
    }
    void SetWakeOnPass(std::function<void()> wake) override {
        m_store.SetWakeOnPass(std::move(wake));
    }
    void SetModemOccupied(const std::string& modem, bool occupied) override {
        m_store.SetModemOccupied(modem, occupied);
    }
    bool RenameModem(const std::string& from, const std::string& to) override {
        return m_store.RenameModem(from, to);
    }
    std::optional<ModemCounts> GetModemCounts(const std::string& modem, std::int64_t now) override {
        return m_store.GetModemCounts(modem, now);
    }
    std::int64_t AddMessage(const OutgoingRequest& request, std::int64_t now) override;
    AddedMessage AddMessageOnce(const OutgoingRequest& request, const std::string& key,
                                const std::string& fingerprint, std::int64_t now) override;
    ChangeResult CancelMessage(std::int64_t id, MessageState& state) override;
    ChangeResult ResendMessage(std::int64_t id, std::int64_t now, MessageState& state,
                               std::int64_t& newId) override;
    int ExpireMessages(std::int64_t now) override;
    std::vector<std::int64_t> TakeExpired() override { return m_store.TakeExpired(); }
    std::optional<std::int64_t> GetNextDueAt(const std::string& modem) override {
        return m_store.GetNextDueAt(modem);
    }
    std::optional<Message> GetMessage(std::int64_t id) override { return m_store.GetMessage(id); }
    std::optional<MessageTally> CountMessages() override { return m_store.CountMessages(); }
    std::vector<Message> ListMessages(std::optional<MessageState> state, std::int64_t afterId,
                                      int limit) override {
        return m_store.ListMessages(state, afterId, limit);
    }
    std::optional<Message> ClaimNextMessage(const std::string& modem, std::int64_t now) override;
    std::optional<Message> MarkSentAndClaimNext(std::int64_t id, const std::vector<int>& references,
                                                bool statusReport, std::int64_t sentAt,
                                                const std::string& modem, std::int64_t now,
                                                bool& recorded) override;
    bool ReleaseClaim(std::int64_t id) override;
    bool MarkSent(std::int64_t id, const std::vector<int>& references, bool statusReport,
                  std::int64_t now) override;
    bool Requeue(std::int64_t id, const std::string& error, std::int64_t nextAttemptAt) override;
    bool MarkFailed(std::int64_t id, const std::string& error, const std::vector<int>& references,
                    bool statusReport, std::int64_t now) override;
    bool MarkUnknown(std::int64_t id, const std::string& error, const std::vector<int>& references,
                     bool statusReport, std::int64_t now) override;
    int MarkInterruptedSends(std::int64_t now) override {
        return m_store.MarkInterruptedSends(now);
    }
    std::int64_t ApplyStatusReport(const StatusReport& report, std::int64_t now) override;

    bool StoreReceivedPart(const ReceivedPart& part, const HookPlan& hooks, std::int64_t now,
                           StoredPart& result) override;
    bool ForgetReceived(const std::string& modem, const ReceivedPlace& place) override {
        return m_store.ForgetReceived(modem, place);
    }
    bool ForgetReceivedExcept(const std::string& modem,
                              const std::vector<ReceivedPlace>& listed) override {
        return m_store.ForgetReceivedExcept(modem, listed);
    }
    int CompleteStaleParts(std::int64_t olderThan, const HookPlan& hooks,
                           std::int64_t now) override;
    std::optional<InboxMessage> GetInboxMessage(std::int64_t id) override {
        return m_store.GetInboxMessage(id);
    }
    std::vector<InboxMessage> ListInbox(std::int64_t sinceId, int limit) override {
        return m_store.ListInbox(sinceId, limit);
    }
    bool DeleteInboxMessage(std::int64_t id) override;
    std::vector<InboxMessage> ListDueHooks(std::int64_t now, int limit) override {
        return m_store.ListDueHooks(now, limit);
    }
    bool SetHookDone(std::int64_t id, HookKind kind) override {
        return m_store.SetHookDone(id, kind);
    }
    bool SetWebhookRetry(std::int64_t id, std::int64_t nextAt) override {
        return m_store.SetWebhookRetry(id, nextAt);
    }
    bool SetExecRetry(std::int64_t id, std::int64_t nextAt) override {
        return m_store.SetExecRetry(id, nextAt);
    }
    std::vector<InboxMessage> ListMqttPending(std::int64_t afterId, int limit) override {
        return m_store.ListMqttPending(afterId, limit);
    }
    bool SetModemRefusal(const std::string& modem, const std::string& fingerprint,
                         const std::string& reason, std::int64_t now) override {
        return m_store.SetModemRefusal(modem, fingerprint, reason, now);
    }
    std::optional<std::string> GetModemRefusal(const std::string& modem,
                                               const std::string& fingerprint) override {
        return m_store.GetModemRefusal(modem, fingerprint);
    }

private:
    // Publishes the message as it now is; gives it for the caller's counting. Reading and
    // publishing go together under one lock, so that the events show a message's states in
    // the order they were committed: a reading taken before another writer's change is
    // never published after that change's own event.
    std::optional<Message> MessageChanged(std::int64_t id);
    // done, after publishing message id when it is true.
    bool Published(bool done, std::int64_t id);
    // Publishes each message that expired since the last time, however it expired.
    void PublishExpired();

    // A claimed message's answer was recorded: counted under the modem that claimed it.
    void CountAnswer(std::int64_t id, const std::string* error, std::int64_t at);
    // What follows a committed claim, and a committed mark as sent.
    void Claimed(const Message& message, const std::string& modem, std::int64_t now);
    void Sent(std::int64_t id, std::int64_t at);

    IStore& m_store;
    CEventHub& m_hub;
    CModemBoard& m_board;
    ModemDefaults m_defaults;
    std::mutex m_publishing;
    CMetrics* m_pMetrics = nullptr;
    std::function<std::int64_t()> m_now;
    std::mutex m_claimsMutex;
    struct Claim {
        std::string modem;
        std::int64_t at = 0;
    };
    std::map<std::int64_t, Claim> m_claims;  // by message id, until its answer is recorded
};

}  // namespace atsms::smsd

#endif
