// The store's rules written once for every database backend: the state machine of outgoing
// messages, the choice of the modem that sends (routes, limits, even spread, failover),
// report matching, the joining of received parts, the hooks' bookkeeping, idempotency keys.
// A backend gives its connection (statements with $1, $2 ... parameters, transactions) and
// its dialect (the few clauses that differ); the schemas, which carry the same tables and
// columns, are the backends' too.
#ifndef ATSMS_SMSD_SQL_STORE_H
#define ATSMS_SMSD_SQL_STORE_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "atsmsd/GroupCommit.h"
#include "atsmsd/Store.h"

namespace atsms::smsd {

using SqlParam = std::variant<std::int64_t, std::string>;

// The rows of one statement as text (NULL kept apart), or its failure (and then no rows,
// even those a statement returned before it failed).
class CSqlRows {
public:
    bool Ok() const { return m_bOk; }
    int Rows() const { return static_cast<int>(m_cells.size()); }
    // The rows a statement changed (UPDATE, INSERT, DELETE).
    int Changed() const { return m_nChanged; }
    bool IsNull(int row, int column) const;
    std::string GetText(int row, int column) const;
    // Booleans as 1 and 0, NULL as 0.
    std::int64_t GetInt(int row, int column) const;

    void SetOk(bool ok) { m_bOk = ok; }
    void SetChanged(int changed) { m_nChanged = changed; }
    void AddRow(std::vector<std::optional<std::string>> row) { m_cells.push_back(std::move(row)); }

private:
    bool m_bOk = false;
    int m_nChanged = 0;
    std::vector<std::vector<std::optional<std::string>>> m_cells;
};

// The clauses in which the backends differ.
struct SqlDialect {
    // What opens a transaction.
    const char* begin = "BEGIN";
    // After the SELECT that locks the message a claim takes: a row another service locks is
    // passed over, not waited for.
    const char* claimLock = "";
    // More of the claim's SET, to record the claiming connection.
    const char* claimOwner = "";
    // Narrows the sending messages that MarkInterruptedSends takes for cut off.
    const char* interruptedCondition = "";
    // After the SELECT of a report's candidates.
    const char* reportLock = "";
    // Whether claims also look for sends cut off meanwhile (several services on one
    // database), at most every few seconds.
    bool sweepWhileClaiming = false;
    // What tells the other services that a message may be taken now (they listen for it),
    // or nullptr.
    const char* announceQueued = nullptr;
};

class CSqlStore : public IStore {
public:
    CSqlStore(SqlDialect dialect, std::string instance);

    std::string GetLastError() const override;

    void SetSendPlan(const SendPlan& plan) override;
    void SetModemOnline(const std::string& modem, bool online) override;
    bool RenameModem(const std::string& from, const std::string& to) override;
    std::optional<ModemCounts> GetModemCounts(const std::string& modem, std::int64_t now) override;
    std::optional<MessageTally> CountMessages() override;

    std::int64_t AddMessage(const OutgoingRequest& request, std::int64_t now) override;
    AddedMessage AddMessageOnce(const OutgoingRequest& request, const std::string& key,
                                const std::string& fingerprint, std::int64_t now) override;
    ChangeResult CancelMessage(std::int64_t id, MessageState& state) override;
    ChangeResult ResendMessage(std::int64_t id, std::int64_t now, MessageState& state,
                               std::int64_t& newId) override;
    int ExpireMessages(std::int64_t now) override;
    std::vector<std::int64_t> TakeExpired() override;
    std::optional<std::int64_t> GetNextDueAt(const std::string& modem) override;
    std::optional<Message> GetMessage(std::int64_t id) override;
    std::vector<Message> ListMessages(std::optional<MessageState> state, std::int64_t afterId,
                                      int limit) override;
    std::optional<Message> ClaimNextMessage(const std::string& modem, std::int64_t now) override;
    bool MarkSent(std::int64_t id, const std::vector<int>& references, bool statusReport,
                  std::int64_t now) override;
    bool Requeue(std::int64_t id, const std::string& error, std::int64_t nextAttemptAt) override;
    bool MarkFailed(std::int64_t id, const std::string& error, const std::vector<int>& references,
                    bool statusReport, std::int64_t now) override;
    bool MarkUnknown(std::int64_t id, const std::string& error, const std::vector<int>& references,
                     bool statusReport, std::int64_t now) override;
    int MarkInterruptedSends(std::int64_t now) override;
    std::int64_t ApplyStatusReport(const StatusReport& report, std::int64_t now) override;

    bool StoreReceivedPart(const ReceivedPart& part, const HookPlan& hooks, std::int64_t now,
                           StoredPart& result) override;
    bool ForgetReceived(const std::string& modem, const ReceivedPlace& place) override;
    bool ForgetReceivedExcept(const std::string& modem,
                              const std::vector<ReceivedPlace>& listed) override;
    int CompleteStaleParts(std::int64_t olderThan, const HookPlan& hooks,
                           std::int64_t now) override;
    std::optional<InboxMessage> GetInboxMessage(std::int64_t id) override;
    std::vector<InboxMessage> ListInbox(std::int64_t sinceId, int limit) override;
    bool DeleteInboxMessage(std::int64_t id) override;
    std::vector<InboxMessage> ListDueHooks(std::int64_t now, int limit) override;
    bool SetHookDone(std::int64_t id, HookKind kind) override;
    bool SetWebhookRetry(std::int64_t id, std::int64_t nextAt) override;
    bool SetExecRetry(std::int64_t id, std::int64_t nextAt) override;
    std::vector<InboxMessage> ListMqttPending(std::int64_t afterId, int limit) override;
    bool SetModemRefusal(const std::string& modem, const std::string& fingerprint,
                         const std::string& reason, std::int64_t now) override;
    std::optional<std::string> GetModemRefusal(const std::string& modem,
                                               const std::string& fingerprint) override;

protected:
    // The backend's connection, called with Mutex() held: statements with parameters,
    // statements without (transactions), and the text of the last failure.
    virtual CSqlRows Query(const std::string& sql, const std::vector<SqlParam>& params) = 0;
    virtual bool Execute(const std::string& sql) = 0;
    virtual std::string ConnectionError() const = 0;
    virtual void SetError(const std::string& error) = 0;

    std::mutex& Mutex() const { return m_mutex; }
    const std::string& Instance() const { return m_strInstance; }

private:
    class CTransaction;
    struct Candidate;
    // A message to queue: concurrent AddMessage calls are committed together (group commit).
    struct Intake {
        const OutgoingRequest* request;
        std::int64_t now;
        std::int64_t id = -1;
    };
    void WriteIntake(const std::vector<Intake*>& batch);
    // A worker's write (a claim, the outcome of a send), grouped with those of the other
    // workers that come meanwhile into one transaction (group commit); the body runs with
    // Mutex() held. True when its batch was committed.
    struct GroupedWrite {
        std::function<void()> body;
        bool committed = false;
    };
    bool WriteGrouped(std::function<void()> body);
    std::optional<Message> ClaimLocked(const std::string& modem, std::int64_t now);
    bool LeaveSendingLocked(std::int64_t id, MessageState state, const std::string& error,
                            const std::vector<int>& references, bool statusReport,
                            std::int64_t now);
    // Tells the other services that a message may be taken (the dialect's announceQueued).
    bool AnnounceQueued();

    CSqlRows Run(const std::string& sql, const std::vector<SqlParam>& params = {}) {
        return Query(sql, params);
    }
    bool Begin();
    bool Commit();
    // Keeps the error that made the transaction fail.
    void Rollback();
    // The state of a message that a change did not apply to: WrongState, or NotFound.
    ChangeResult StateOf(std::int64_t id, MessageState& state);
    std::int64_t InsertMessage(const OutgoingRequest& request, std::int64_t now,
                               std::int64_t resendOf);
    std::vector<Message> ReadMessages(const CSqlRows& rows);
    std::optional<Message> ReadMessage(std::int64_t id);
    bool LeaveSending(std::int64_t id, MessageState state, const std::string& error,
                      const std::vector<int>& references, bool statusReport, std::int64_t now);
    int MarkOrphanedSends(std::int64_t now);
    int ExpireDue(std::int64_t now);
    std::optional<ModemCounts> CountSends(const std::string& modem, const ModemLimits& limits,
                                          std::int64_t now);
    const ModemLimits& LimitsOf(const std::string& modem) const;
    std::optional<Message> TakeFor(const Candidate& candidate, const std::string& modem,
                                   std::int64_t now);
    std::int64_t InsertInbox(const ReceivedPart& part, const std::string& text,
                             const std::string& serviceCentreTime, int parts, int missingParts,
                             const HookPlan& hooks, std::int64_t now);
    bool JoinParts(const ReceivedPart& group, std::string& text, std::string& serviceCentreTime,
                   int& count);
    std::vector<InboxMessage> ReadInbox(const CSqlRows& rows);
    bool ForgetPlace(const std::string& modem, const ReceivedPlace& place);

    CGroupCommit<Intake> m_intake;
    CGroupCommit<GroupedWrite> m_writes;
    // Set while a batch of grouped writes runs: transactions are savepoints.
    bool m_bGrouped = false;
    SqlDialect m_dialect;
    std::string m_strInstance;
    mutable std::mutex m_mutex;
    SendPlan m_plan;
    std::set<std::string> m_online;
    std::string m_strLastChosen;
    std::int64_t m_nLastSweep = 0;
    std::int64_t m_nLastExpiry = 0;
    // For TakeExpired; a bounded number, for a store whose expiries nobody takes.
    std::vector<std::int64_t> m_expired;
};

}  // namespace atsms::smsd

#endif
