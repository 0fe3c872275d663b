// The store's rules written once for every database backend: the state machine of outgoing
// messages, the choice of the modem that sends (routes, limits, even spread, failover),
// report matching, the joining of received parts, the hooks' bookkeeping, idempotency keys.
// A backend gives its connection (statements with $1, $2 ... parameters, transactions) and
// its dialect (the few clauses that differ); the schemas, which carry the same tables and
// columns, are the backends' too.
#ifndef ATSMS_SMSD_SQL_STORE_H
#define ATSMS_SMSD_SQL_STORE_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "atsmsd/GroupCommit.h"
#include "atsmsd/SendTally.h"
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
    // Whether the workers' writes share one transaction (group commit): where each worker
    // has a connection of its own, a shared transaction on one of them would record that
    // connection as the owner of every claim in it, so there each writes on its own.
    bool groupWorkerWrites = true;
};

// One connection to the database and what belongs to it: its lock, its transaction (and
// whether a batch of grouped writes runs in it), the text of its last failure. A store's
// calls each lease one for their duration.
class CSqlSession {
public:
    virtual ~CSqlSession() = default;
    // Statements with parameters, statements without (transactions), called with Mutex()
    // held.
    virtual CSqlRows Query(const std::string& sql, const std::vector<SqlParam>& params) = 0;
    virtual bool Execute(const std::string& sql) = 0;
    // A statement whose rows nobody reads: inside a transaction the session may hold it and
    // send it with its next statement or COMMIT, which then fail where it failed. True when
    // it is held or ran; by default it runs at once.
    virtual bool QueryDeferred(const std::string& sql, const std::vector<SqlParam>& params) {
        return Query(sql, params).Ok();
    }
    virtual std::string GetLastError() const = 0;
    virtual void SetLastError(const std::string& error) = 0;

    std::mutex& Mutex() const { return m_mutex; }
    // Set while a batch of grouped writes runs: transactions are savepoints.
    bool IsGrouped() const { return m_bGrouped; }
    void SetGrouped(bool grouped) { m_bGrouped = grouped; }

private:
    mutable std::mutex m_mutex;
    bool m_bGrouped = false;
};

class CSqlStore : public IStore {
public:
    CSqlStore(SqlDialect dialect, std::string instance);

    std::string GetLastError() const override;

    void SetSendPlan(const SendPlan& plan) override;
    void SetModemOnline(const std::string& modem, bool online) override;
    void SetWakeOnPass(std::function<void()> wake) override { m_wakeOnPass = std::move(wake); }
    void SetModemOccupied(const std::string& modem, bool occupied) override;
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
    std::optional<Message> MarkSentAndClaimNext(std::int64_t id, const std::vector<int>& references,
                                                bool statusReport, std::int64_t sentAt,
                                                const std::string& modem, std::int64_t now,
                                                bool& recorded) override;
    bool ReleaseClaim(std::int64_t id) override;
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
    // The backend's first connection (its only one, or the one of the threads without a
    // lease of their own), called with Mutex() held: statements with parameters, statements
    // without (transactions), and the text of the last failure.
    virtual CSqlRows Query(const std::string& sql, const std::vector<SqlParam>& params) = 0;
    virtual bool Execute(const std::string& sql) = 0;
    // As CSqlSession's.
    virtual bool QueryDeferred(const std::string& sql, const std::vector<SqlParam>& params) {
        return Query(sql, params).Ok();
    }
    virtual std::string ConnectionError() const = 0;
    virtual void SetError(const std::string& error) = 0;

    // The lock of the first connection.
    std::mutex& Mutex() const { return m_first.Mutex(); }
    const std::string& Instance() const { return m_strInstance; }
    // The session that the calling thread's calls use: the first connection's, unless the
    // backend leased the thread one of its own.
    virtual CSqlSession& CallerSession() const { return m_first; }

private:
    class CFirstSession : public CSqlSession {
    public:
        explicit CFirstSession(CSqlStore& store) : m_store(store) {}
        CSqlRows Query(const std::string& sql, const std::vector<SqlParam>& params) override {
            return m_store.Query(sql, params);
        }
        bool Execute(const std::string& sql) override { return m_store.Execute(sql); }
        bool QueryDeferred(const std::string& sql, const std::vector<SqlParam>& params) override {
            return m_store.QueryDeferred(sql, params);
        }
        std::string GetLastError() const override { return m_store.ConnectionError(); }
        void SetLastError(const std::string& error) override { m_store.SetError(error); }

    private:
        CSqlStore& m_store;
    };
    class CCall;
    class CTransaction;
    struct Candidate;
    // What claims choose by, as one claim saw it.
    struct Choice {
        SendPlan plan;
        std::set<std::string> online;
        // The modems that are sending a message this service's claims gave them.
        std::set<std::string> busy;
    };
    // A message to queue: concurrent AddMessage calls are committed together (group commit).
    struct Intake {
        const OutgoingRequest* request;
        std::int64_t now;
        std::int64_t id = -1;
    };
    void WriteIntake(const std::vector<Intake*>& batch);
    // A worker's write (a claim, the outcome of a send), grouped with those of the other
    // workers that come meanwhile into one transaction (group commit) where the dialect
    // groups them; the body runs on the session it is given, locked. True when its batch
    // was committed.
    using WriteBody = std::function<void(CSqlSession& session)>;
    struct GroupedWrite {
        const WriteBody* body;
        bool committed = false;
    };
    bool WriteGrouped(const WriteBody& body);
    std::optional<Message> ClaimLocked(CSqlSession& session, const std::string& modem,
                                       std::int64_t now);
    // A message's send rows deleted, by modem.
    using DeletedSends = std::vector<std::pair<std::string, TalliedSend>>;
    // deleted: the send's row deleted with it (a send refused before anything went out).
    bool LeaveSendingLocked(CSqlSession& session, std::int64_t id, MessageState state,
                            const std::string& error, const std::vector<int>& references,
                            bool statusReport, std::int64_t now, DeletedSends* deleted = nullptr);
    // Tells the other services that a message may be taken (the dialect's announceQueued).
    bool AnnounceQueued(CSqlSession& session);

    static CSqlRows Run(CSqlSession& session, const std::string& sql,
                        const std::vector<SqlParam>& params = {}) {
        return session.Query(sql, params);
    }
    // A statement whose rows are not read (see CSqlSession::QueryDeferred).
    static bool RunDeferred(CSqlSession& session, const std::string& sql,
                            const std::vector<SqlParam>& params) {
        return session.QueryDeferred(sql, params);
    }
    bool Begin(CSqlSession& session);
    bool Commit(CSqlSession& session);
    // Keeps the error that made the transaction fail.
    void Rollback(CSqlSession& session);
    // The state of a message that a change did not apply to: WrongState, or NotFound.
    ChangeResult StateOf(CSqlSession& session, std::int64_t id, MessageState& state);
    std::int64_t InsertMessage(CSqlSession& session, const OutgoingRequest& request,
                               std::int64_t now, std::int64_t resendOf);
    std::vector<Message> ReadMessages(CSqlSession& session, const CSqlRows& rows);
    std::optional<Message> ReadMessage(CSqlSession& session, std::int64_t id);
    bool LeaveSending(std::int64_t id, MessageState state, const std::string& error,
                      const std::vector<int>& references, bool statusReport, std::int64_t now);
    int MarkOrphanedSends(CSqlSession& session, std::int64_t now);
    int ExpireDue(CSqlSession& session, std::int64_t now);
    // Whether this claim also runs the sweep of cut off sends, the expiry or the removal of
    // sends too old to count, each due every so often and run by one claim at a time.
    struct Chores {
        bool sweep = false;
        bool expire = false;
        bool purge = false;
    };
    Chores TakeChores(std::int64_t now);
    void EndChores(const Chores& chores);
    // A modem's counts; for a claim only those its limits and the spread go by (the last
    // hour, and the day, month or pause its limits name), the others left short.
    std::optional<ModemCounts> CountSends(CSqlSession& session, const std::string& modem,
                                          const ModemLimits& limits, std::int64_t now,
                                          bool forClaim = false);
    // The counts of several modems (with their limits) in one statement, one round trip, in
    // their order; none when it failed.
    std::optional<std::vector<ModemCounts>> CountSendsOf(
        CSqlSession& session, const std::vector<std::pair<std::string, ModemLimits>>& modems,
        std::int64_t now, bool forClaim);
    // The last hour's sends of a modem without limits from the tally (loaded at its first
    // use); nullopt where the database must count them (a modem with limits among them).
    std::optional<ModemCounts> TalliedCounts(CSqlSession& session, const std::string& modem,
                                             const ModemLimits& limits, std::int64_t now);
    // A sending message queued again by update (which matches it only while sending): its
    // send no longer counts, and the other services are told.
    bool BackToQueue(std::int64_t id, const std::string& update,
                     const std::vector<SqlParam>& params);
    // The rows of a message's sends that a statement deleted (DELETE ... RETURNING modem,
    // sent_at), taken from the tally once that is committed.
    static DeletedSends DeletedSendsOf(const CSqlRows& rows, std::int64_t id);
    void Untally(const DeletedSends& sends);
    static ModemLimits LimitsOf(const SendPlan& plan, const std::string& modem);
    Choice ReadChoice() const;
    std::optional<Message> TakeFor(CSqlSession& session, const Candidate& candidate,
                                   const std::string& modem, std::int64_t now);
    std::int64_t InsertInbox(CSqlSession& session, const ReceivedPart& part,
                             const std::string& text, const std::string& serviceCentreTime,
                             int parts, int missingParts, const HookPlan& hooks, std::int64_t now);
    bool JoinParts(CSqlSession& session, const ReceivedPart& group, std::string& text,
                   std::string& serviceCentreTime, int& count);
    static std::vector<InboxMessage> ReadInbox(const CSqlRows& rows);
    bool ForgetPlace(CSqlSession& session, const std::string& modem, const ReceivedPlace& place);

    CGroupCommit<Intake> m_intake;
    CGroupCommit<GroupedWrite> m_writes;
    SqlDialect m_dialect;
    std::string m_strInstance;
    mutable CFirstSession m_first{*this};
    // The store-wide state, under a short lock of its own (never held over a statement).
    mutable std::mutex m_stateMutex;
    SendPlan m_plan;
    std::set<std::string> m_online;
    std::int64_t m_nLastSweep = 0;
    std::int64_t m_nLastExpiry = 0;
    std::int64_t m_nLastPurge = 0;
    // For TakeExpired; a bounded number, for a store whose expiries nobody takes.
    std::vector<std::int64_t> m_expired;
    bool m_bSweeping = false;
    bool m_bExpiring = false;
    bool m_bPurging = false;
    // Where claims run side by side: the messages this service's claims are taking or took
    // lately (by the order they were taken in), which the others pass over rather than each
    // find one locked or sending at the cost of a transaction. A requeued message is due again.
    bool Reserve(std::int64_t id);
    void Unreserve(std::int64_t id);
    std::map<std::int64_t, std::uint64_t> m_taken;
    // The modem of each message this service's claims gave out and that has not left
    // `sending` yet. A modem busy with one cannot take another now: the even spread passes
    // it over rather than keep a message waiting for its turn (a full queue would otherwise
    // go at one message per modem and recheck).
    void SetSending(std::int64_t id, const std::string& modem);
    void LeftSending(std::int64_t id);
    std::map<std::int64_t, std::string> m_sendingBy;
    std::map<std::string, int> m_occupied;  // by SetModemOccupied, nested
    CSendTally m_sendTally;
    // A claim passed a message to a free modem's turn: its worker is woken (not too often).
    void PassedTurn(std::int64_t now);
    std::function<void()> m_wakeOnPass;
    std::int64_t m_nLastPassWake = 0;
    std::deque<std::pair<std::int64_t, std::uint64_t>> m_takenOrder;
    std::uint64_t m_nTakes = 0;
};

}  // namespace atsms::smsd

#endif
