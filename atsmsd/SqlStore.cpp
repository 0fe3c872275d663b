#include "atsmsd/SqlStore.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "atsmsd/ModemChoice.h"
#include "atsmsd/ReportMatching.h"

namespace atsms::smsd {

namespace {

// A PDU seen once is remembered this long, longer than a modem keeps a message it failed
// to delete.
constexpr std::int64_t kReceivedPduMemoryMs = 30LL * 24 * 3600 * 1000;
// How often a claim also looks for sends that a connection gone left behind.
constexpr std::int64_t kSweepIntervalMs = 5000;
// How often a claim also expires the messages whose time passed.
constexpr std::int64_t kExpiryIntervalMs = 1000;
// The expired messages' ids kept for TakeExpired at most.
constexpr std::size_t kMostExpiredKept = 10000;
// An idempotency key holds this long.
constexpr std::int64_t kKeyLifetimeMs = 24LL * 3600 * 1000;
// The sends counted for the limits are kept a little longer than the longest period; those
// older are removed now and then (a scan of them all), not by every claim.
constexpr std::int64_t kSendMemoryMs = 40LL * 24 * 3600 * 1000;
constexpr std::int64_t kPurgeIntervalMs = 3600LL * 1000;
// The queued messages one claim looks at, oldest first: a few (in a full queue the first one
// is taken, and reading more would cost every claim), then windows of this many.
constexpr int kFirstClaimWindow = 8;
constexpr int kClaimWindow = 200;
constexpr int kClaimWindows = 5;
// The messages taken lately that claims pass over (see CSqlStore::Reserve).
constexpr std::size_t kRememberedTakes = 256;
// A claim that leaves a message to another modem's turn wakes the workers at most this often:
// that modem is free (not sending, not asking, not busy with a listing or a USSD session), so
// woken it claims at once; the bound only keeps a modem that never does from making the others
// spin.
constexpr std::int64_t kPassWakeGapMs = 1;
// The messages sending at once that the spread keeps track of at most (a modem each).
constexpr std::size_t kMostSending = 4096;

// A send taken back: its row tells the tally which one.
constexpr const char* kDeleteSend =
    "DELETE FROM sends WHERE message_id = $1 RETURNING modem, sent_at";

constexpr const char* kInterruptedError = "the send was cut off; it may have gone out";
constexpr const char* kExpiredError = "not sent before its expires_at";

constexpr const char* kMessageColumns =
    "id, recipient, text, status_report, flash, validity, state, modem, parts, error, "
    "attempts, next_attempt_at, created_at, sent_at, delivered_at, requested_modem, send_at, "
    "expires_at, waiting, resend_of, validity_text";

constexpr const char* kInboxColumns =
    "SELECT id, modem, sender, text, received_at, service_centre_time, parts, exec_state, "
    "webhook_state, webhook_attempts, webhook_next_at, missing_parts, exec_attempts, "
    "exec_next_at, mqtt_state FROM inbox ";

// Options left to the modem are kept as -1.
std::optional<bool> OptionalFlag(std::int64_t value) {
    if (value < 0) {
        return std::nullopt;
    }
    return value != 0;
}

std::int64_t FlagValue(const std::optional<bool>& flag) {
    return flag ? (*flag ? 1 : 0) : -1;
}

Message MessageFromRow(const CSqlRows& rows, int row) {
    Message message;
    message.id = rows.GetInt(row, 0);
    message.request.to = rows.GetText(row, 1);
    message.request.text = rows.GetText(row, 2);
    message.request.statusReport = OptionalFlag(rows.GetInt(row, 3));
    message.request.flash = OptionalFlag(rows.GetInt(row, 4));
    if (rows.GetInt(row, 5) >= 0) {
        message.request.validityMinutes = static_cast<int>(rows.GetInt(row, 5));
    }
    ParseMessageState(rows.GetText(row, 6), message.state);
    message.modem = rows.GetText(row, 7);
    message.parts = static_cast<int>(rows.GetInt(row, 8));
    message.error = rows.GetText(row, 9);
    message.attempts = static_cast<int>(rows.GetInt(row, 10));
    message.nextAttemptAt = rows.GetInt(row, 11);
    message.createdAt = rows.GetInt(row, 12);
    message.sentAt = rows.GetInt(row, 13);
    message.deliveredAt = rows.GetInt(row, 14);
    message.request.modem = rows.GetText(row, 15);
    message.request.sendAt = rows.GetInt(row, 16);
    message.request.expiresAt = rows.GetInt(row, 17);
    message.waiting = rows.GetText(row, 18);
    message.resendOf = rows.GetInt(row, 19);
    message.request.validityText = rows.GetText(row, 20);
    return message;
}

HookState HookStateFrom(std::int64_t value) {
    return value == 1 ? HookState::Pending : value == 2 ? HookState::Done : HookState::None;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool HasLimits(const ModemLimits& limits) {
    return limits.minIntervalMs > 0 || limits.maxPerHour > 0 || limits.maxPerDay > 0 ||
           limits.maxPerMonth > 0;
}

}  // namespace

bool CSqlRows::IsNull(int row, int column) const {
    if (row < 0 || row >= Rows()) {
        return true;
    }
    const auto& cells = m_cells[static_cast<std::size_t>(row)];
    return column < 0 || static_cast<std::size_t>(column) >= cells.size() ||
           !cells[static_cast<std::size_t>(column)];
}

std::string CSqlRows::GetText(int row, int column) const {
    if (IsNull(row, column)) {
        return std::string();
    }
    return *m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::int64_t CSqlRows::GetInt(int row, int column) const {
    if (IsNull(row, column)) {
        return 0;
    }
    const std::string& text =
        *m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // PostgreSQL's booleans come as "t" and "f".
    if (text == "t") {
        return 1;
    }
    if (text == "f") {
        return 0;
    }
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The calling thread's session, locked for one call.
class CSqlStore::CCall {
public:
    explicit CCall(const CSqlStore& store)
        : m_session(store.CallerSession()), m_lock(m_session.Mutex()) {}
    CSqlSession& Session() { return m_session; }

private:
    CSqlSession& m_session;
    std::lock_guard<std::mutex> m_lock;
};

// A transaction that rolls back unless committed.
class CSqlStore::CTransaction {
public:
    CTransaction(CSqlStore& store, CSqlSession& session)
        : m_store(store), m_session(session), m_bActive(store.Begin(session)) {}
    ~CTransaction() {
        if (m_bActive) {
            m_store.Rollback(m_session);
        }
    }
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    bool IsActive() const { return m_bActive; }
    bool Commit() {
        if (!m_bActive) {
            return false;
        }
        m_bActive = false;
        return m_store.Commit(m_session);
    }

private:
    CSqlStore& m_store;
    CSqlSession& m_session;
    bool m_bActive;
};

// A queued message as a claim weighs it.
struct CSqlStore::Candidate {
    std::int64_t id = 0;
    std::string to;
    std::string requested;
    std::string failedModem;
    std::int64_t nextAttemptAt = 0;
    std::string waiting;
};

CSqlStore::CSqlStore(SqlDialect dialect, std::string instance)
    : m_dialect(dialect), m_strInstance(std::move(instance)) {}

std::string CSqlStore::GetLastError() const {
    CCall call(*this);
    return call.Session().GetLastError();
}

// Inside a batch of grouped writes, a write's transaction is a savepoint of the batch's.
bool CSqlStore::Begin(CSqlSession& session) {
    return session.Execute(session.IsGrouped() ? "SAVEPOINT op" : m_dialect.begin);
}

bool CSqlStore::Commit(CSqlSession& session) {
    if (!session.Execute(session.IsGrouped() ? "RELEASE SAVEPOINT op" : "COMMIT")) {
        Rollback(session);
        return false;
    }
    return true;
}

void CSqlStore::Rollback(CSqlSession& session) {
    const std::string error = session.GetLastError();
    if (session.IsGrouped()) {
        session.Execute("ROLLBACK TO SAVEPOINT op");
        session.Execute("RELEASE SAVEPOINT op");
    } else {
        session.Execute("ROLLBACK");
    }
    session.SetLastError(error);
}

bool CSqlStore::WriteGrouped(const WriteBody& body) {
    if (!m_dialect.groupWorkerWrites) {
        CCall call(*this);
        body(call.Session());
        return true;
    }
    GroupedWrite job{&body};
    m_writes.Submit(job, [this](const std::vector<GroupedWrite*>& batch) {
        // The batch goes on the session of the thread that writes it.
        CCall call(*this);
        CSqlSession& session = call.Session();
        if (batch.size() == 1 || !session.Execute(m_dialect.begin)) {
            for (GroupedWrite* write : batch) {
                (*write->body)(session);
                write->committed = true;
            }
            return;
        }
        session.SetGrouped(true);
        std::vector<bool> kept;
        for (GroupedWrite* write : batch) {
            // Each write in a savepoint of its own: a statement that failed outside the write's
            // transaction (which aborts a PostgreSQL transaction) costs only that write.
            const bool opened = session.Execute("SAVEPOINT write");
            if (opened) {
                (*write->body)(session);
            }
            const bool released = opened && session.Execute("RELEASE SAVEPOINT write");
            if (opened && !released) {
                session.Execute("ROLLBACK TO SAVEPOINT write");
                session.Execute("RELEASE SAVEPOINT write");
            }
            kept.push_back(released);
        }
        session.SetGrouped(false);
        const bool committed = Commit(session);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            batch[i]->committed = committed && kept[i];
        }
    });
    return job.committed;
}

ChangeResult CSqlStore::StateOf(CSqlSession& session, std::int64_t id, MessageState& state) {
    const CSqlRows rows = Run(session, "SELECT state FROM messages WHERE id = $1", {id});
    if (rows.Rows() != 1) {
        return rows.Ok() ? ChangeResult::NotFound : ChangeResult::Failed;
    }
    ParseMessageState(rows.GetText(0, 0), state);
    return ChangeResult::WrongState;
}

void CSqlStore::SetSendPlan(const SendPlan& plan) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_plan = plan;
}

void CSqlStore::SetModemOnline(const std::string& modem, bool online) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (online) {
        m_online.insert(modem);
    } else {
        m_online.erase(modem);
    }
}

bool CSqlStore::RenameModem(const std::string& from, const std::string& to) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    CTransaction transaction(*this, session);
    if (!transaction.IsActive()) {
        return false;
    }
    for (const char* table :
         {"messages", "message_parts", "inbox", "inbox_parts", "received_pdus"}) {
        if (!Run(session,
                 std::string("UPDATE ") + table +
                     " SET modem = $1 WHERE modem = $2 AND instance = $3",
                 {to, from, m_strInstance})
                 .Ok()) {
            return false;
        }
    }
    return transaction.Commit();
}

ModemLimits CSqlStore::LimitsOf(const SendPlan& plan, const std::string& modem) {
    for (const PlannedModem& planned : plan.modems) {
        if (planned.name == modem) {
            return planned.limits;
        }
    }
    return ModemLimits();
}

CSqlStore::Choice CSqlStore::ReadChoice() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    Choice choice{m_plan, m_online, {}};
    for (const auto& sending : m_sendingBy) {
        choice.busy.insert(sending.second);
    }
    for (const auto& occupied : m_occupied) {
        choice.busy.insert(occupied.first);
    }
    return choice;
}

void CSqlStore::SetModemOccupied(const std::string& modem, bool occupied) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (occupied) {
        ++m_occupied[modem];
    } else if (const auto found = m_occupied.find(modem);
               found != m_occupied.end() && --found->second <= 0) {
        m_occupied.erase(found);
    }
}

void CSqlStore::SetSending(std::int64_t id, const std::string& modem) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Entries of claims whose batch failed afterwards are never left: a bound.
    if (m_sendingBy.size() >= kMostSending) {
        m_sendingBy.clear();
    }
    m_sendingBy[id] = modem;
}

void CSqlStore::PassedTurn(std::int64_t now) {
    if (!m_wakeOnPass) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (now - m_nLastPassWake < kPassWakeGapMs && now >= m_nLastPassWake) {
            return;
        }
        m_nLastPassWake = now;
    }
    m_wakeOnPass();
}

void CSqlStore::LeftSending(std::int64_t id) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_sendingBy.erase(id);
}

namespace {

// The earliest send a claim's counts need: the last hour, and the day, month or pause its
// limits name; not a month of sends each time when an hour tells.
std::int64_t ClaimCountsSince(const ModemLimits& limits, const LimitPeriods& periods,
                              std::int64_t now) {
    std::int64_t since = periods.hourAgo;
    if (limits.maxPerDay > 0) {
        since = std::min(since, periods.dayStart);
    }
    if (limits.maxPerMonth > 0) {
        since = std::min(since, periods.monthStart);
    }
    if (limits.minIntervalMs > 0) {
        since = std::min(since, now - limits.minIntervalMs);
    }
    return since;
}

// The counts in a row of the counting statement, from its column first on.
ModemCounts CountsOfRow(const CSqlRows& rows, int row, int first, const ModemLimits& limits,
                        const LimitPeriods& periods, std::int64_t now) {
    ModemCounts counts;
    counts.lastHour = static_cast<int>(rows.GetInt(row, first));
    counts.today = static_cast<int>(rows.GetInt(row, first + 1));
    counts.thisMonth = static_cast<int>(rows.GetInt(row, first + 2));
    counts.lastSentAt = rows.GetInt(row, first + 3);
    counts.firstInHour = rows.GetInt(row, first + 4);
    counts.openAt = LimitOpensAt(limits, counts, periods, now);
    return counts;
}

}  // namespace

std::optional<std::vector<ModemCounts>> CSqlStore::CountSendsOf(
    CSqlSession& session, const std::vector<std::pair<std::string, ModemLimits>>& modems,
    std::int64_t now, bool forClaim) {
    const LimitPeriods periods = PeriodsAt(now);
    std::vector<SqlParam> params = {m_strInstance, periods.hourAgo, periods.dayStart,
                                    periods.monthStart};
    // One statement for all of them (one round trip), a row each, numbered.
    std::string sql;
    for (std::size_t i = 0; i < modems.size(); ++i) {
        const ModemLimits& limits = modems[i].second;
        params.emplace_back(modems[i].first);
        params.emplace_back(forClaim ? ClaimCountsSince(limits, periods, now)
                                     : CountsSince(limits, periods, now));
        const std::string name = "$" + std::to_string(params.size() - 1);
        const std::string from = "$" + std::to_string(params.size());
        sql += std::string(i == 0 ? "" : " UNION ALL ") + "SELECT " + std::to_string(i) +
               ", COUNT(*) FILTER (WHERE sent_at > $2), COUNT(*) FILTER (WHERE sent_at >= $3), "
               "COUNT(*) FILTER (WHERE sent_at >= $4), MAX(sent_at), MIN(sent_at) FILTER (WHERE "
               "sent_at > $2) FROM sends WHERE instance = $1 AND modem = " +
               name + " AND sent_at >= " + from;
    }
    const CSqlRows rows = Run(session, sql, params);
    if (!rows.Ok() || rows.Rows() != static_cast<int>(modems.size())) {
        return std::nullopt;
    }
    std::vector<ModemCounts> result(modems.size());
    for (int row = 0; row < rows.Rows(); ++row) {
        const std::int64_t index = rows.GetInt(row, 0);
        if (index < 0 || index >= static_cast<std::int64_t>(modems.size())) {
            return std::nullopt;
        }
        const auto at = static_cast<std::size_t>(index);
        result[at] = CountsOfRow(rows, row, 1, modems[at].second, periods, now);
    }
    return result;
}

std::optional<ModemCounts> CSqlStore::CountSends(CSqlSession& session, const std::string& modem,
                                                 const ModemLimits& limits, std::int64_t now,
                                                 bool forClaim) {
    const auto counts = CountSendsOf(session, {{modem, limits}}, now, forClaim);
    return counts ? std::optional<ModemCounts>(counts->front()) : std::nullopt;
}

std::optional<ModemCounts> CSqlStore::TalliedCounts(CSqlSession& session, const std::string& modem,
                                                    const ModemLimits& limits, std::int64_t now) {
    if (HasLimits(limits)) {
        return std::nullopt;
    }
    std::optional<int> lastHour = m_sendTally.LastHour(modem, now);
    if (!lastHour) {
        // Another claim loading it meanwhile: this one counts in the database.
        if (!m_sendTally.BeginLoad(modem)) {
            return std::nullopt;
        }
        const CSqlRows rows = Run(session,
                                  "SELECT message_id, sent_at FROM sends WHERE instance = $1 AND "
                                  "modem = $2 AND sent_at > $3",
                                  {m_strInstance, modem, PeriodsAt(now).hourAgo});
        if (!rows.Ok()) {
            m_sendTally.AbandonLoad(modem);
            return std::nullopt;
        }
        std::vector<TalliedSend> sends;
        sends.reserve(static_cast<std::size_t>(rows.Rows()));
        for (int row = 0; row < rows.Rows(); ++row) {
            sends.push_back(TalliedSend{rows.GetInt(row, 0), rows.GetInt(row, 1)});
        }
        m_sendTally.Load(modem, sends, now);
        lastHour = m_sendTally.LastHour(modem, now);
        if (!lastHour) {
            return std::nullopt;
        }
    }
    ModemCounts counts;
    counts.lastHour = *lastHour;
    return counts;
}

CSqlStore::DeletedSends CSqlStore::DeletedSendsOf(const CSqlRows& rows, std::int64_t id) {
    DeletedSends sends;
    for (int row = 0; row < rows.Rows(); ++row) {
        sends.emplace_back(rows.GetText(row, 0), TalliedSend{id, rows.GetInt(row, 1)});
    }
    return sends;
}

void CSqlStore::Untally(const DeletedSends& sends) {
    for (const auto& [modem, send] : sends) {
        m_sendTally.Remove(modem, send);
    }
}

std::optional<ModemCounts> CSqlStore::GetModemCounts(const std::string& modem, std::int64_t now) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return CountSends(session, modem, LimitsOf(ReadChoice().plan, modem), now);
}

std::int64_t CSqlStore::InsertMessage(CSqlSession& session, const OutgoingRequest& request,
                                      std::int64_t now, std::int64_t resendOf) {
    const bool later = request.sendAt > now;
    const CSqlRows rows =
        Run(session,
            "INSERT INTO messages(recipient, text, status_report, flash, validity, state, "
            "created_at, requested_modem, origin, send_at, expires_at, next_attempt_at, waiting, "
            "resend_of, validity_text) VALUES($1, $2, $3, $4, $5, 'queued', $6, $7, $8, $9, $10, "
            "$11, $12, $13, $14) RETURNING id",
            {request.to, request.text, FlagValue(request.statusReport), FlagValue(request.flash),
             std::int64_t{request.validityMinutes.value_or(-1)}, now, request.modem, m_strInstance,
             request.sendAt, request.expiresAt, later ? request.sendAt : std::int64_t{0},
             std::string(later ? "send_at" : ""), resendOf,
             request.validityMinutes ? request.validityText : std::string()});
    return rows.Rows() == 1 ? rows.GetInt(0, 0) : -1;
}

std::int64_t CSqlStore::AddMessage(const OutgoingRequest& request, std::int64_t now) {
    Intake job{&request, now};
    m_intake.Submit(job, [this](const std::vector<Intake*>& batch) { WriteIntake(batch); });
    return job.id;
}

void CSqlStore::WriteIntake(const std::vector<Intake*>& batch) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    if (batch.size() > 1) {
        CTransaction transaction(*this, session);
        bool written = transaction.IsActive();
        for (Intake* job : batch) {
            job->id = written ? InsertMessage(session, *job->request, job->now, 0) : -1;
            written = written && job->id > 0;
        }
        if (written && AnnounceQueued(session) && transaction.Commit()) {
            return;
        }
    }
    // One at a time, so that what failed one message (or the shared commit) fails no other.
    for (Intake* job : batch) {
        job->id = InsertMessage(session, *job->request, job->now, 0);
    }
    AnnounceQueued(session);
}

bool CSqlStore::AnnounceQueued(CSqlSession& session) {
    return m_dialect.announceQueued == nullptr || session.Execute(m_dialect.announceQueued);
}

AddedMessage CSqlStore::AddMessageOnce(const OutgoingRequest& request, const std::string& key,
                                       const std::string& fingerprint, std::int64_t now) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    AddedMessage added;
    CTransaction transaction(*this, session);
    if (!transaction.IsActive() ||
        !Run(session, "DELETE FROM idempotency_keys WHERE created_at <= $1", {now - kKeyLifetimeMs})
             .Ok()) {
        return added;
    }
    // The key's row is the lock: a second request with the key, on any service, waits here
    // for the first one's commit and then finds the key taken.
    const CSqlRows taken =
        Run(session,
            "INSERT INTO idempotency_keys(idempotency_key, fingerprint, message_id, created_at) "
            "VALUES($1, $2, "
            "0, $3) ON CONFLICT DO NOTHING",
            {key, fingerprint, now});
    if (!taken.Ok()) {
        return added;
    }
    if (taken.Changed() == 0) {
        const CSqlRows before =
            Run(session,
                "SELECT fingerprint, message_id FROM idempotency_keys WHERE idempotency_key = $1",
                {key});
        if (before.Rows() != 1) {
            return added;
        }
        if (before.GetText(0, 0) == fingerprint) {
            added.id = before.GetInt(0, 1);
            added.repeated = true;
        } else {
            added.conflict = true;
        }
        transaction.Commit();
        return added;
    }
    const std::int64_t id = InsertMessage(session, request, now, 0);
    if (id <= 0 ||
        !Run(session, "UPDATE idempotency_keys SET message_id = $1 WHERE idempotency_key = $2",
             {id, key})
             .Ok() ||
        !AnnounceQueued(session) || !transaction.Commit()) {
        return added;
    }
    added.id = id;
    return added;
}

ChangeResult CSqlStore::CancelMessage(std::int64_t id, MessageState& state) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    const CSqlRows cancelled =
        Run(session,
            "UPDATE messages SET state = 'cancelled', waiting = '' WHERE id = $1 AND state = "
            "'queued'",
            {id});
    if (!cancelled.Ok()) {
        return ChangeResult::Failed;
    }
    if (cancelled.Changed() == 1) {
        state = MessageState::Cancelled;
        return ChangeResult::Done;
    }
    return StateOf(session, id, state);
}

ChangeResult CSqlStore::ResendMessage(std::int64_t id, std::int64_t now, MessageState& state,
                                      std::int64_t& newId) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    // The content as it was asked for, to the same modem if one was asked; not its times,
    // which have passed.
    const CSqlRows rows =
        Run(session,
            "INSERT INTO messages(recipient, text, status_report, flash, validity, validity_text, "
            "state, created_at, requested_modem, origin, resend_of) SELECT recipient, text, "
            "status_report, flash, validity, validity_text, 'queued', CAST($1 AS BIGINT), "
            "requested_modem, origin, id FROM messages "
            "WHERE id = $2 "
            "AND state IN ('unknown', 'failed') RETURNING id",
            {now, id});
    if (!rows.Ok()) {
        return ChangeResult::Failed;
    }
    if (rows.Rows() == 1) {
        newId = rows.GetInt(0, 0);
        state = MessageState::Queued;
        AnnounceQueued(session);
        return ChangeResult::Done;
    }
    return StateOf(session, id, state);
}

int CSqlStore::ExpireDue(CSqlSession& session, std::int64_t now) {
    const CSqlRows rows = Run(
        session,
        "UPDATE messages SET state = 'expired', error = $1, waiting = '' WHERE state = 'queued' "
        "AND expires_at > 0 AND expires_at <= $2 RETURNING id",
        {std::string(kExpiredError), now});
    if (!rows.Ok()) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_nLastExpiry = now;
    for (int row = 0; row < rows.Rows() && m_expired.size() < kMostExpiredKept; ++row) {
        m_expired.push_back(rows.GetInt(row, 0));
    }
    return rows.Rows();
}

int CSqlStore::ExpireMessages(std::int64_t now) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return ExpireDue(session, now);
}

std::vector<std::int64_t> CSqlStore::TakeExpired() {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    std::vector<std::int64_t> expired;
    expired.swap(m_expired);
    return expired;
}

std::optional<MessageTally> CSqlStore::CountMessages() {
    CCall call(*this);
    CSqlSession& session = call.Session();
    const CSqlRows rows =
        Run(session, "SELECT state, COUNT(*), MIN(created_at) FROM messages GROUP BY state");
    if (!rows.Ok()) {
        return std::nullopt;
    }
    MessageTally tally;
    for (int row = 0; row < rows.Rows(); ++row) {
        MessageState state = MessageState::Queued;
        if (!ParseMessageState(rows.GetText(row, 0), state)) {
            continue;
        }
        tally.byState.emplace_back(state, rows.GetInt(row, 1));
        if (state == MessageState::Queued) {
            tally.oldestQueuedAt = rows.GetInt(row, 2);
        }
    }
    return tally;
}

std::optional<std::int64_t> CSqlStore::GetNextDueAt(const std::string& modem) {
    std::vector<Route> routes;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        routes = m_plan.routes;
    }
    std::vector<SqlParam> params = {modem, m_strInstance};
    // Not a message the routes give to other modems only: their worker would otherwise look
    // again every little while for what it may never take. The longest prefix decides (the
    // first written among equals), as in the claim.
    std::string routed;
    if (!modem.empty() && !routes.empty()) {
        std::stable_sort(routes.begin(), routes.end(), [](const Route& a, const Route& b) {
            return a.prefix.size() > b.prefix.size();
        });
        routed = " AND (requested_modem <> '' OR CASE";
        for (const Route& route : routes) {
            params.emplace_back(route.prefix);
            routed += " WHEN substr(recipient, 1, " + std::to_string(route.prefix.size()) +
                      ") = $" + std::to_string(params.size()) + " THEN " +
                      (Contains(route.modems, modem) ? "1" : "0");
        }
        routed += " ELSE 1 END = 1)";
    }
    CCall call(*this);
    CSqlSession& session = call.Session();
    // A message that failed on one modem is due at once for the others.
    const CSqlRows rows =
        Run(session,
            "SELECT COUNT(*), MIN(CASE WHEN failed_modem <> '' AND failed_modem <> $1 THEN 0 ELSE "
            "next_attempt_at END), MIN(expires_at) FILTER (WHERE expires_at > 0) FROM messages "
            "WHERE state = 'queued' AND ($1 = '' OR requested_modem = '' OR (requested_modem = $1 "
            "AND origin = $2))" +
                routed,
            params);
    if (rows.Rows() != 1 || rows.GetInt(0, 0) == 0) {
        return std::nullopt;
    }
    std::int64_t due = rows.GetInt(0, 1);
    if (!rows.IsNull(0, 2)) {
        due = std::min(due, rows.GetInt(0, 2));
    }
    return due;
}

std::vector<Message> CSqlStore::ReadMessages(CSqlSession& session, const CSqlRows& rows) {
    std::vector<Message> messages;
    for (int row = 0; row < rows.Rows(); ++row) {
        messages.push_back(MessageFromRow(rows, row));
    }
    for (Message& message : messages) {
        // Parts are written only where a send is left, which counts an attempt: a message
        // never attempted has none (every fresh claim).
        if (message.attempts == 0 && message.parts == 0) {
            continue;
        }
        const CSqlRows parts =
            Run(session,
                "SELECT part, modem, reference, status, reported_at FROM message_parts WHERE "
                "message_id = $1 ORDER BY part",
                {message.id});
        for (int row = 0; row < parts.Rows(); ++row) {
            SentPart part;
            part.part = static_cast<int>(parts.GetInt(row, 0));
            part.modem = parts.GetText(row, 1);
            part.reference = static_cast<int>(parts.GetInt(row, 2));
            part.status = static_cast<int>(parts.GetInt(row, 3));
            part.reportedAt = parts.GetInt(row, 4);
            message.sentParts.push_back(part);
        }
    }
    return messages;
}

std::optional<Message> CSqlStore::ReadMessage(CSqlSession& session, std::int64_t id) {
    std::vector<Message> messages = ReadMessages(
        session,
        Run(session, std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id = $1",
            {id}));
    if (messages.empty()) {
        return std::nullopt;
    }
    return messages.front();
}

std::optional<Message> CSqlStore::GetMessage(std::int64_t id) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return ReadMessage(session, id);
}

std::vector<Message> CSqlStore::ListMessages(std::optional<MessageState> state,
                                             std::int64_t afterId, int limit) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    std::vector<SqlParam> params = {afterId, std::int64_t{limit}};
    std::string sql = std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id > $1 ";
    if (state) {
        sql += "AND state = $3 ";
        params.emplace_back(std::string(MessageStateName(*state)));
    }
    sql += "ORDER BY id LIMIT $2";
    return ReadMessages(session, Run(session, sql, params));
}

int CSqlStore::MarkOrphanedSends(CSqlSession& session, std::int64_t now) {
    const CSqlRows rows = Run(session,
                              std::string("UPDATE messages SET state = 'unknown', error = $1, "
                                          "sent_at = $2 WHERE state = 'sending'") +
                                  m_dialect.interruptedCondition,
                              {std::string(kInterruptedError), now});
    if (!rows.Ok()) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_nLastSweep = now;
    return rows.Changed();
}

int CSqlStore::MarkInterruptedSends(std::int64_t now) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return MarkOrphanedSends(session, now);
}

std::optional<Message> CSqlStore::ClaimNextMessage(const std::string& modem, std::int64_t now) {
    // Concurrent claims (the workers of a service) share one transaction and one sync; the
    // message is returned only after that commit, before anything is written to the modem.
    std::optional<Message> claimed;
    const bool committed =
        WriteGrouped([&](CSqlSession& session) { claimed = ClaimLocked(session, modem, now); });
    if (!committed && claimed) {
        m_sendTally.Remove(modem, TalliedSend{claimed->id, now});
    }
    return committed ? claimed : std::nullopt;
}

bool CSqlStore::Reserve(std::int64_t id) {
    // Claims that run one at a time never meet; and where a shared batch fails after a
    // claim, its message would stay reserved.
    if (m_dialect.groupWorkerWrites) {
        return true;
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (!m_taken.emplace(id, ++m_nTakes).second) {
        return false;
    }
    m_takenOrder.emplace_back(id, m_nTakes);
    // Far more than the claims that can run at once.
    if (m_takenOrder.size() > kRememberedTakes) {
        const auto [oldest, take] = m_takenOrder.front();
        m_takenOrder.pop_front();
        const auto found = m_taken.find(oldest);
        if (found != m_taken.end() && found->second == take) {
            m_taken.erase(found);
        }
    }
    return true;
}

void CSqlStore::Unreserve(std::int64_t id) {
    if (m_dialect.groupWorkerWrites) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_taken.erase(id);
}

CSqlStore::Chores CSqlStore::TakeChores(std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    Chores chores;
    chores.sweep = m_dialect.sweepWhileClaiming && !m_bSweeping &&
                   (now - m_nLastSweep >= kSweepIntervalMs || now < m_nLastSweep);
    chores.expire =
        !m_bExpiring && (now - m_nLastExpiry >= kExpiryIntervalMs || now < m_nLastExpiry);
    chores.purge = !m_bPurging && (now - m_nLastPurge >= kPurgeIntervalMs || now < m_nLastPurge);
    m_bSweeping = m_bSweeping || chores.sweep;
    m_bExpiring = m_bExpiring || chores.expire;
    m_bPurging = m_bPurging || chores.purge;
    return chores;
}

void CSqlStore::EndChores(const Chores& chores) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_bSweeping = m_bSweeping && !chores.sweep;
    m_bExpiring = m_bExpiring && !chores.expire;
    m_bPurging = m_bPurging && !chores.purge;
}

std::optional<Message> CSqlStore::ClaimLocked(CSqlSession& session, const std::string& modem,
                                              std::int64_t now) {
    const Chores chores = TakeChores(now);
    if (chores.sweep) {
        MarkOrphanedSends(session, now);
    }
    if (chores.expire) {
        ExpireDue(session, now);
    }
    if (chores.purge &&
        Run(session, "DELETE FROM sends WHERE sent_at < $1", {now - kSendMemoryMs}).Ok()) {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_nLastPurge = now;
    }
    EndChores(chores);
    // What the choice goes by.
    const Choice choice = ReadChoice();
    std::map<std::string, std::optional<ModemCounts>> counts;
    // The counts of a modem that is the only one a message may use and has no limits tell
    // nothing: not asked for.
    auto countsOf = [&](const std::string& name, bool alone) -> const std::optional<ModemCounts>& {
        auto found = counts.find(name);
        if (found == counts.end()) {
            const ModemLimits limits = LimitsOf(choice.plan, name);
            if (alone && !HasLimits(limits)) {
                static const std::optional<ModemCounts> kUnlimited = ModemCounts();
                return kUnlimited;
            }
            std::optional<ModemCounts> sent = TalliedCounts(session, name, limits, now);
            if (!sent) {
                sent = CountSends(session, name, limits, now, true);
            }
            found = counts.emplace(name, sent).first;
        }
        return found->second;
    };
    // A choice among modems reads the counts of those it has not read yet in one round trip.
    const auto prefetch = [&](const std::vector<std::string>& names) {
        std::vector<std::string> unread;
        for (const std::string& name : names) {
            if (counts.count(name) != 0) {
                continue;
            }
            if (std::optional<ModemCounts> tallied =
                    TalliedCounts(session, name, LimitsOf(choice.plan, name), now)) {
                counts.emplace(name, tallied);
            } else {
                unread.push_back(name);
            }
        }
        if (names.size() < 2 || unread.size() < 2) {
            return;
        }
        std::vector<std::pair<std::string, ModemLimits>> modems;
        for (const std::string& name : unread) {
            modems.emplace_back(name, LimitsOf(choice.plan, name));
        }
        const auto read = CountSendsOf(session, modems, now, true);
        for (std::size_t i = 0; i < unread.size(); ++i) {
            counts.emplace(unread[i], read ? std::optional<ModemCounts>((*read)[i]) : std::nullopt);
        }
    };
    // Due: its time came, or it failed on another modem, or it waits for a limit that may
    // have opened. A message asked of another modem is left to that one. A few windows, so
    // that messages routed to modems that are down do not hide the rest.
    // Whether a message it could take was left to another modem's turn.
    bool passed = false;
    // The modems left a message by this claim: each is left one.
    std::set<std::string> given;
    std::int64_t afterId = 0;
    for (int window = 0; window <= kClaimWindows; ++window) {
        const int size = window == 0 ? kFirstClaimWindow : kClaimWindow;
        const CSqlRows rows = Run(
            session,
            "SELECT id, recipient, requested_modem, failed_modem, next_attempt_at, waiting FROM "
            "messages WHERE state = 'queued' AND (next_attempt_at <= $1 OR failed_modem <> '' OR "
            "waiting = 'limit') AND (expires_at = 0 OR expires_at > $1) AND (requested_modem = '' "
            "OR (requested_modem = $2 AND origin = $3)) AND id > $4 ORDER BY id LIMIT " +
                std::to_string(size),
            {now, modem, m_strInstance, afterId});
        for (int row = 0; row < rows.Rows(); ++row) {
            Candidate candidate;
            candidate.id = rows.GetInt(row, 0);
            candidate.to = rows.GetText(row, 1);
            candidate.requested = rows.GetText(row, 2);
            candidate.failedModem = rows.GetText(row, 3);
            candidate.nextAttemptAt = rows.GetInt(row, 4);
            candidate.waiting = rows.GetText(row, 5);
            afterId = candidate.id;
            // Claims side by side may each see the other's modem free: each takes what it
            // found, which keeps the spread within a message or two, and none waits.
            const std::vector<std::string> allowed =
                AllowedModems(choice.plan, candidate.requested, candidate.to, modem);
            if (!Contains(allowed, modem)) {
                continue;
            }
            // The modem that failed it waits out the pause; the others may take it now.
            const bool dueForAll = candidate.nextAttemptAt <= now || candidate.waiting == "limit";
            std::vector<std::string> open;
            std::vector<int> lastHour;
            std::int64_t opensAt = std::numeric_limits<std::int64_t>::max();
            bool usable = false;
            // The modems that could take it now: a modem that is down takes nothing, nor one
            // that is sending (it asks again when done). Alone, and without limits, the one
            // asking needs no counts (as with a full queue while the others send).
            std::vector<std::string> able;
            std::vector<std::string> busyOthers;
            for (const std::string& name : allowed) {
                if (name != modem && choice.online.count(name) != 0 && choice.busy.count(name)) {
                    busyOthers.push_back(name);
                }
                if (name != modem && (choice.online.count(name) == 0 || choice.busy.count(name))) {
                    continue;
                }
                // The modem that failed it waits out the pause, and leaves it to any other that
                // may take it (below): the others do not leave it their turn.
                if (name == candidate.failedModem && (!dueForAll || name != modem)) {
                    continue;
                }
                able.push_back(name);
            }
            // What failed on this modem for a reason of the modem waits for another one that
            // may take it, though it is sending now, rather than be tried here again.
            if (modem == candidate.failedModem) {
                std::vector<std::string> others = busyOthers;
                for (const std::string& name : able) {
                    if (name != modem) {
                        others.push_back(name);
                    }
                }
                for (const std::string& name : others) {
                    const std::optional<ModemCounts>& sent = countsOf(name, false);
                    if (!sent) {
                        return std::nullopt;
                    }
                    if (sent->openAt == 0) {
                        able.erase(std::remove(able.begin(), able.end(), modem), able.end());
                        // One that is free is woken for it.
                        passed = passed || able.size() > 0;
                        break;
                    }
                }
            }
            prefetch(able);
            for (const std::string& name : able) {
                const std::optional<ModemCounts>& sent = countsOf(name, able.size() == 1);
                if (!sent) {
                    return std::nullopt;
                }
                usable = usable || name == modem;
                if (sent->openAt == 0) {
                    open.push_back(name);
                    lastHour.push_back(sent->lastHour);
                } else {
                    opensAt = std::min(opensAt, sent->openAt);
                }
            }
            if (!usable) {
                continue;
            }
            if (open.empty()) {
                // Every modem it may use is at its limit: it stays queued and says until when
                // (not while the modem that failed it still waits out its pause).
                if (dueForAll &&
                    (candidate.waiting != "limit" || candidate.nextAttemptAt != opensAt)) {
                    Run(session,
                        "UPDATE messages SET waiting = 'limit', next_attempt_at = $1 WHERE id = "
                        "$2 AND state = 'queued'",
                        {opensAt, candidate.id});
                }
                continue;
            }
            // Among equals the one asking, never one that may be asleep; of several messages
            // due, the next one to the next modem, so that the one asking need not wait.
            const std::string turn = TurnOf(modem, open, lastHour, given);
            if (turn != modem) {
                if (!turn.empty()) {
                    given.insert(turn);
                    passed = true;
                }
                continue;  // another modem's turn
            }
            if (!Reserve(candidate.id)) {
                continue;  // another claim of this service has it
            }
            if (std::optional<Message> message = TakeFor(session, candidate, modem, now)) {
                return message;
            }
            Unreserve(candidate.id);
        }
        if (rows.Rows() < size) {
            break;
        }
    }
    if (passed) {
        PassedTurn(now);
    }
    return std::nullopt;
}

std::optional<Message> CSqlStore::TakeFor(CSqlSession& session, const Candidate& candidate,
                                          const std::string& modem, std::int64_t now) {
    CTransaction transaction(*this, session);
    if (!transaction.IsActive()) {
        return std::nullopt;
    }
    // The row is locked from here to the commit; one that another service holds is passed
    // over (where the dialect can), and one that another claim took is no longer queued: then
    // nothing is changed. The lock in the update's own statement, one round trip fewer.
    const CSqlRows rows =
        Run(session,
            std::string("UPDATE messages SET state = 'sending', modem = $1, "
                        "instance = $2, waiting = ''") +
                m_dialect.claimOwner +
                " WHERE id = (SELECT id FROM messages WHERE id = $3 AND state = 'queued'" +
                m_dialect.claimLock + ") RETURNING " + kMessageColumns,
            {modem, m_strInstance, candidate.id});
    if (rows.Rows() != 1 ||
        !RunDeferred(
            session,
            "INSERT INTO sends(message_id, instance, modem, sent_at) VALUES($1, $2, $3, $4)",
            {candidate.id, m_strInstance, modem, now})) {
        return std::nullopt;
    }
    std::vector<Message> messages = ReadMessages(session, rows);
    if (!transaction.Commit()) {
        return std::nullopt;
    }
    SetSending(candidate.id, modem);
    // Within a batch of grouped writes before the batch's commit: where that fails, the
    // claim's caller takes the send back.
    m_sendTally.Add(modem, TalliedSend{candidate.id, now});
    return messages.front();
}

bool CSqlStore::LeaveSending(std::int64_t id, MessageState state, const std::string& error,
                             const std::vector<int>& references, bool statusReport,
                             std::int64_t now) {
    bool left = false;
    DeletedSends deleted;
    const bool committed = WriteGrouped([&](CSqlSession& session) {
        left =
            LeaveSendingLocked(session, id, state, error, references, statusReport, now, &deleted);
    });
    if (committed && left) {
        Untally(deleted);
    }
    return committed && left;
}

bool CSqlStore::LeaveSendingLocked(CSqlSession& session, std::int64_t id, MessageState state,
                                   const std::string& error, const std::vector<int>& references,
                                   bool statusReport, std::int64_t now, DeletedSends* deleted) {
    LeftSending(id);
    CTransaction transaction(*this, session);
    if (!transaction.IsActive()) {
        return false;
    }
    const CSqlRows rows = Run(
        session,
        "UPDATE messages SET state = $1, error = $2, parts = $3, sent_at = $4, status_report = "
        "$5, attempts = attempts + 1, failed_modem = '' WHERE id = $6 AND state = 'sending' "
        "RETURNING modem, instance",
        {std::string(MessageStateName(state)), error, static_cast<std::int64_t>(references.size()),
         references.empty() ? std::int64_t{0} : now, std::int64_t{statusReport ? 1 : 0}, id});
    if (rows.Rows() != 1) {
        if (rows.Ok()) {
            session.SetLastError("message " + std::to_string(id) + " is not sending");
        }
        return false;
    }
    const std::string modem = rows.GetText(0, 0);
    const std::string instance = rows.GetText(0, 1);
    for (std::size_t i = 0; i < references.size(); ++i) {
        if (!RunDeferred(session,
                         "INSERT INTO message_parts(message_id, part, instance, modem, reference) "
                         "VALUES($1, $2, $3, $4, $5) ON CONFLICT (message_id, part) DO UPDATE SET "
                         "instance = excluded.instance, modem = excluded.modem, reference = "
                         "excluded.reference, status = -1, final = false, reported_at = 0",
                         {id, static_cast<std::int64_t>(i + 1), instance, modem,
                          std::int64_t{references[i]}})) {
            return false;
        }
    }
    // A send refused before anything went out did not use the SIM's allowance.
    if (state == MessageState::Failed && references.empty()) {
        const CSqlRows sends = Run(session, kDeleteSend, {id});
        if (!sends.Ok()) {
            return false;
        }
        if (deleted != nullptr) {
            *deleted = DeletedSendsOf(sends, id);
        }
    }
    return transaction.Commit();
}

bool CSqlStore::MarkSent(std::int64_t id, const std::vector<int>& references, bool statusReport,
                         std::int64_t now) {
    return LeaveSending(id, MessageState::Sent, std::string(), references, statusReport, now);
}

std::optional<Message> CSqlStore::MarkSentAndClaimNext(std::int64_t id,
                                                       const std::vector<int>& references,
                                                       bool statusReport, std::int64_t sentAt,
                                                       const std::string& modem, std::int64_t now,
                                                       bool& recorded) {
    if (!m_dialect.groupWorkerWrites) {
        // Each worker commits on its own connection, and a claim's choice and reservation
        // hold until its own commit: the record and the claim each commit. Between them
        // the modem is not free for the others' spread: it is asking.
        const CModemOccupied asking(*this, modem);
        recorded =
            LeaveSending(id, MessageState::Sent, std::string(), references, statusReport, sentAt);
        return recorded ? ClaimNextMessage(modem, now) : std::nullopt;
    }
    bool left = false;
    std::optional<Message> claimed;
    const bool committed = WriteGrouped([&](CSqlSession& session) {
        // One transaction for both, also where the write is alone in its batch.
        const bool alone = !session.IsGrouped();
        if (alone && !session.Execute(m_dialect.begin)) {
            return;
        }
        session.SetGrouped(true);
        left = LeaveSendingLocked(session, id, MessageState::Sent, std::string(), references,
                                  statusReport, sentAt);
        if (left) {
            claimed = ClaimLocked(session, modem, now);
        }
        if (alone) {
            session.SetGrouped(false);
            left = Commit(session) && left;
        }
    });
    recorded = committed && left;
    if (!recorded && claimed) {
        m_sendTally.Remove(modem, TalliedSend{claimed->id, now});
    }
    return recorded ? claimed : std::nullopt;
}

bool CSqlStore::BackToQueue(std::int64_t id, const std::string& update,
                            const std::vector<SqlParam>& params) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    CTransaction transaction(*this, session);
    if (!transaction.IsActive() || Run(session, update, params).Changed() != 1) {
        return false;
    }
    const CSqlRows sends = Run(session, kDeleteSend, {id});
    // Another service's modem may take it at once.
    if (!sends.Ok() || !AnnounceQueued(session) || !transaction.Commit()) {
        return false;
    }
    Untally(DeletedSendsOf(sends, id));
    return true;
}

bool CSqlStore::ReleaseClaim(std::int64_t id) {
    if (!BackToQueue(id, "UPDATE messages SET state = 'queued' WHERE id = $1 AND state = 'sending'",
                     {id})) {
        return false;
    }
    // Queued again, it may be taken again.
    Unreserve(id);
    LeftSending(id);
    return true;
}

bool CSqlStore::MarkFailed(std::int64_t id, const std::string& error,
                           const std::vector<int>& references, bool statusReport,
                           std::int64_t now) {
    return LeaveSending(id, MessageState::Failed, error, references, statusReport, now);
}

bool CSqlStore::MarkUnknown(std::int64_t id, const std::string& error,
                            const std::vector<int>& references, bool statusReport,
                            std::int64_t now) {
    return LeaveSending(id, MessageState::Unknown, error, references, statusReport, now);
}

bool CSqlStore::Requeue(std::int64_t id, const std::string& error, std::int64_t nextAttemptAt) {
    // Queued again, it may be taken again.
    Unreserve(id);
    LeftSending(id);
    return BackToQueue(id,
                       "UPDATE messages SET state = 'queued', error = $1, next_attempt_at = $2, "
                       "attempts = attempts + 1, failed_modem = modem WHERE id = $3 AND state = "
                       "'sending'",
                       {error, nextAttemptAt, id});
}

std::int64_t CSqlStore::ApplyStatusReport(const StatusReport& report, std::int64_t now) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    CTransaction transaction(*this, session);
    if (!transaction.IsActive()) {
        return -1;
    }
    const CSqlRows rows = Run(
        session,
        std::string("SELECT p.message_id, p.part, m.recipient, m.sent_at FROM message_parts p "
                    "JOIN messages m ON m.id = p.message_id WHERE p.instance = $1 AND p.modem = "
                    "$2 AND p.reference = $3 AND NOT p.final AND m.status_report = 1 AND "
                    "m.state IN ('sent', 'unknown', 'failed')") +
            m_dialect.reportLock,
        {m_strInstance, report.modem, std::int64_t{report.reference}});
    if (!rows.Ok()) {
        return -1;
    }
    std::vector<ReportCandidate> candidates;
    for (int row = 0; row < rows.Rows(); ++row) {
        candidates.push_back(ReportCandidate{rows.GetInt(row, 0),
                                             static_cast<int>(rows.GetInt(row, 1)),
                                             rows.GetText(row, 2), rows.GetInt(row, 3)});
    }
    const int chosen =
        ChooseReportCandidate(candidates, report.recipient, report.serviceCentreTime);
    if (chosen < 0) {
        return transaction.Commit() ? 0 : -1;
    }
    const ReportCandidate& candidate = candidates[static_cast<std::size_t>(chosen)];
    const std::int64_t id = candidate.messageId;
    if (!Run(session,
             "UPDATE message_parts SET status = $1, final = $2, reported_at = $3 WHERE "
             "message_id = $4 AND part = $5",
             {std::int64_t{report.status}, std::int64_t{IsFinalStatus(report.status) ? 1 : 0}, now,
              id, std::int64_t{candidate.part}})
             .Ok()) {
        return -1;
    }
    // The message's state follows once every part has its final report; a message whose
    // send ended unknown or failed part-way keeps its state.
    const CSqlRows parts =
        Run(session,
            "SELECT COUNT(*), COUNT(*) FILTER (WHERE final), COUNT(*) FILTER (WHERE final AND "
            "(status < 0 OR status >= 32)), MIN(part) FILTER (WHERE final AND (status < 0 OR "
            "status >= 32)), MAX(reported_at), (SELECT parts FROM messages WHERE id = $1), (SELECT "
            "state FROM messages WHERE id = $1) FROM message_parts WHERE message_id = $1",
            {id});
    if (parts.Rows() != 1) {
        return -1;
    }
    const std::int64_t count = parts.GetInt(0, 0);
    const std::int64_t finals = parts.GetInt(0, 1);
    const std::int64_t failures = parts.GetInt(0, 2);
    const std::int64_t firstFailed = parts.GetInt(0, 3);
    const std::int64_t lastReport = parts.GetInt(0, 4);
    const std::int64_t expected = parts.GetInt(0, 5);
    const std::string state = parts.GetText(0, 6);
    if (state == "sent" && count == expected && finals == count) {
        std::string error;
        if (failures > 0) {
            const CSqlRows failed =
                Run(session, "SELECT status FROM message_parts WHERE message_id = $1 AND part = $2",
                    {id, firstFailed});
            error =
                UndeliveredError(static_cast<int>(firstFailed),
                                 failed.Rows() == 1 ? static_cast<int>(failed.GetInt(0, 0)) : -1);
        }
        if (!Run(session,
                 "UPDATE messages SET state = $1, error = $2, delivered_at = $3 WHERE id = $4",
                 {std::string(failures == 0 ? "delivered" : "failed"), error,
                  failures == 0 ? lastReport : std::int64_t{0}, id})
                 .Ok()) {
            return -1;
        }
    }
    if (!transaction.Commit()) {
        return -1;
    }
    return id;
}

bool CSqlStore::JoinParts(CSqlSession& session, const ReceivedPart& group, std::string& text,
                          std::string& serviceCentreTime, int& count) {
    const CSqlRows pieces =
        Run(session,
            "SELECT text, service_centre_time FROM inbox_parts WHERE instance = $1 AND modem = $2 "
            "AND sender = $3 AND concat_reference = $4 AND total = $5 ORDER BY part",
            {m_strInstance, group.modem, group.sender, std::int64_t{group.concatReference},
             std::int64_t{group.concatTotal}});
    if (!pieces.Ok()) {
        return false;
    }
    text.clear();
    for (int i = 0; i < pieces.Rows(); ++i) {
        text += pieces.GetText(i, 0);
    }
    serviceCentreTime = pieces.GetText(0, 1);
    count = pieces.Rows();
    return true;
}

bool CSqlStore::StoreReceivedPart(const ReceivedPart& part, const HookPlan& hooks, std::int64_t now,
                                  StoredPart& result) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    result = StoredPart{};
    CTransaction transaction(*this, session);
    if (!transaction.IsActive() || !Run(session, "DELETE FROM received_pdus WHERE stored_at < $1",
                                        {now - kReceivedPduMemoryMs})
                                        .Ok()) {
        return false;
    }
    const CSqlRows remembered =
        Run(session,
            "INSERT INTO received_pdus(instance, modem, storage, message_index, pdu, stored_at) "
            "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
            {m_strInstance, part.modem, part.storage, std::int64_t{part.index}, part.pdu, now});
    if (!remembered.Ok()) {
        return false;
    }
    if (remembered.Changed() == 0) {
        result.duplicate = true;
        return transaction.Commit();
    }

    std::string text = part.text;
    std::string serviceCentreTime = part.serviceCentreTime;
    int parts = 1;
    if (part.concatTotal > 1 && part.concatPart >= 1 && part.concatPart <= part.concatTotal) {
        const std::vector<SqlParam> key = {m_strInstance, part.modem, part.sender,
                                           std::int64_t{part.concatReference},
                                           std::int64_t{part.concatTotal}};
        std::vector<SqlParam> row = key;
        row.insert(row.end(),
                   {std::int64_t{part.concatPart}, part.text, part.serviceCentreTime, now});
        int count = 0;
        if (!Run(session,
                 "INSERT INTO inbox_parts(instance, modem, sender, concat_reference, total, "
                 "part, text, service_centre_time, received_at) VALUES($1, $2, $3, $4, $5, $6, "
                 "$7, $8, $9) ON CONFLICT DO NOTHING",
                 row)
                 .Ok() ||
            !JoinParts(session, part, text, serviceCentreTime, count)) {
            return false;
        }
        if (count < part.concatTotal) {
            return transaction.Commit();
        }
        parts = part.concatTotal;
        if (!Run(session,
                 "DELETE FROM inbox_parts WHERE instance = $1 AND modem = $2 AND sender = $3 "
                 "AND concat_reference = $4 AND total = $5",
                 key)
                 .Ok()) {
            return false;
        }
    }
    const std::int64_t id =
        InsertInbox(session, part, text, serviceCentreTime, parts, 0, hooks, now);
    if (id <= 0 || !transaction.Commit()) {
        return false;
    }
    result.inboxId = id;
    return true;
}

std::int64_t CSqlStore::InsertInbox(CSqlSession& session, const ReceivedPart& part,
                                    const std::string& text, const std::string& serviceCentreTime,
                                    int parts, int missingParts, const HookPlan& hooks,
                                    std::int64_t now) {
    const CSqlRows inserted = Run(
        session,
        "INSERT INTO inbox(instance, modem, sender, text, received_at, service_centre_time, "
        "parts, exec_state, webhook_state, missing_parts, mqtt_state) VALUES($1, $2, $3, $4, $5, "
        "$6, "
        "$7, $8, $9, $10, $11) RETURNING id",
        {m_strInstance, part.modem, part.sender, text, now, serviceCentreTime, std::int64_t{parts},
         std::int64_t{hooks.exec ? 1 : 0}, std::int64_t{hooks.webhook ? 1 : 0},
         std::int64_t{missingParts}, std::int64_t{hooks.mqtt ? 1 : 0}});
    return inserted.Rows() == 1 ? inserted.GetInt(0, 0) : -1;
}

bool CSqlStore::ForgetReceived(const std::string& modem, const ReceivedPlace& place) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return ForgetPlace(session, modem, place);
}

bool CSqlStore::ForgetPlace(CSqlSession& session, const std::string& modem,
                            const ReceivedPlace& place) {
    return Run(session,
               "DELETE FROM received_pdus WHERE instance = $1 AND modem = $2 AND storage = $3 AND "
               "message_index = $4 AND pdu = $5",
               {m_strInstance, modem, place.storage, std::int64_t{place.index}, place.pdu})
        .Ok();
}

bool CSqlStore::ForgetReceivedExcept(const std::string& modem,
                                     const std::vector<ReceivedPlace>& listed) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    // A modem's remembered PDUs are few: those whose deletion is not confirmed.
    const CSqlRows rows = Run(
        session,
        "SELECT storage, message_index, pdu FROM received_pdus WHERE instance = $1 AND modem = $2",
        {m_strInstance, modem});
    if (!rows.Ok()) {
        return false;
    }
    bool ok = true;
    for (int row = 0; row < rows.Rows(); ++row) {
        const ReceivedPlace place{rows.GetText(row, 0), static_cast<int>(rows.GetInt(row, 1)),
                                  rows.GetText(row, 2)};
        const bool shown = std::any_of(listed.begin(), listed.end(), [&](const ReceivedPlace& p) {
            return p.storage == place.storage && p.index == place.index && p.pdu == place.pdu;
        });
        if (!shown) {
            ok = ForgetPlace(session, modem, place) && ok;
        }
    }
    return ok;
}

int CSqlStore::CompleteStaleParts(std::int64_t olderThan, const HookPlan& hooks, std::int64_t now) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    CTransaction transaction(*this, session);
    if (!transaction.IsActive()) {
        return -1;
    }
    // The parts this service's modems received; another service completes its own.
    const CSqlRows stale =
        Run(session,
            "SELECT modem, sender, concat_reference, total FROM inbox_parts WHERE instance = $1 "
            "GROUP BY modem, sender, concat_reference, total HAVING MIN(received_at) < $2",
            {m_strInstance, olderThan});
    if (!stale.Ok()) {
        return -1;
    }
    for (int row = 0; row < stale.Rows(); ++row) {
        ReceivedPart group;
        group.modem = stale.GetText(row, 0);
        group.sender = stale.GetText(row, 1);
        group.concatReference = static_cast<int>(stale.GetInt(row, 2));
        group.concatTotal = static_cast<int>(stale.GetInt(row, 3));
        std::string text;
        std::string serviceCentreTime;
        int count = 0;
        if (!JoinParts(session, group, text, serviceCentreTime, count) ||
            InsertInbox(session, group, text, serviceCentreTime, group.concatTotal,
                        group.concatTotal - count, hooks, now) <= 0 ||
            !Run(session,
                 "DELETE FROM inbox_parts WHERE instance = $1 AND modem = $2 AND sender = $3 "
                 "AND concat_reference = $4 AND total = $5",
                 {m_strInstance, group.modem, group.sender, std::int64_t{group.concatReference},
                  std::int64_t{group.concatTotal}})
                 .Ok()) {
            return -1;
        }
    }
    if (!transaction.Commit()) {
        return -1;
    }
    return stale.Rows();
}

std::vector<InboxMessage> CSqlStore::ReadInbox(const CSqlRows& rows) {
    std::vector<InboxMessage> messages;
    for (int row = 0; row < rows.Rows(); ++row) {
        InboxMessage message;
        message.id = rows.GetInt(row, 0);
        message.modem = rows.GetText(row, 1);
        message.sender = rows.GetText(row, 2);
        message.text = rows.GetText(row, 3);
        message.receivedAt = rows.GetInt(row, 4);
        message.serviceCentreTime = rows.GetText(row, 5);
        message.parts = static_cast<int>(rows.GetInt(row, 6));
        message.exec = HookStateFrom(rows.GetInt(row, 7));
        message.webhook = HookStateFrom(rows.GetInt(row, 8));
        message.webhookAttempts = static_cast<int>(rows.GetInt(row, 9));
        message.webhookNextAt = rows.GetInt(row, 10);
        message.missingParts = static_cast<int>(rows.GetInt(row, 11));
        message.execAttempts = static_cast<int>(rows.GetInt(row, 12));
        message.execNextAt = rows.GetInt(row, 13);
        message.mqtt = HookStateFrom(rows.GetInt(row, 14));
        messages.push_back(message);
    }
    return messages;
}

std::optional<InboxMessage> CSqlStore::GetInboxMessage(std::int64_t id) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    std::vector<InboxMessage> messages =
        ReadInbox(Run(session, std::string(kInboxColumns) + "WHERE id = $1", {id}));
    if (messages.empty()) {
        return std::nullopt;
    }
    return messages.front();
}

std::vector<InboxMessage> CSqlStore::ListInbox(std::int64_t sinceId, int limit) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return ReadInbox(Run(session, std::string(kInboxColumns) + "WHERE id > $1 ORDER BY id LIMIT $2",
                         {sinceId, std::int64_t{limit}}));
}

bool CSqlStore::DeleteInboxMessage(std::int64_t id) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return Run(session, "DELETE FROM inbox WHERE id = $1", {id}).Changed() == 1;
}

std::vector<InboxMessage> CSqlStore::ListDueHooks(std::int64_t now, int limit) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    // The hooks of a message run on the service that received it.
    return ReadInbox(Run(session,
                         std::string(kInboxColumns) +
                             "WHERE instance = $1 AND ((exec_state = 1 AND exec_next_at <= $2) "
                             "OR (webhook_state = 1 AND webhook_next_at <= $2)) ORDER BY id "
                             "LIMIT $3",
                         {m_strInstance, now, std::int64_t{limit}}));
}

bool CSqlStore::SetHookDone(std::int64_t id, HookKind kind) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return Run(session,
               kind == HookKind::Exec   ? "UPDATE inbox SET exec_state = 2 WHERE id = $1"
               : kind == HookKind::Mqtt ? "UPDATE inbox SET mqtt_state = 2 WHERE id = $1"
                                        : "UPDATE inbox SET webhook_state = 2, webhook_attempts = "
                                          "webhook_attempts + 1 WHERE id = $1",
               {id})
        .Ok();
}

bool CSqlStore::SetWebhookRetry(std::int64_t id, std::int64_t nextAt) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return Run(session,
               "UPDATE inbox SET webhook_attempts = webhook_attempts + 1, webhook_next_at = $1 "
               "WHERE id = $2",
               {nextAt, id})
        .Ok();
}

bool CSqlStore::SetExecRetry(std::int64_t id, std::int64_t nextAt) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return Run(session,
               "UPDATE inbox SET exec_attempts = exec_attempts + 1, exec_next_at = $1 WHERE id = "
               "$2",
               {nextAt, id})
        .Ok();
}

bool CSqlStore::SetModemRefusal(const std::string& modem, const std::string& fingerprint,
                                const std::string& reason, std::int64_t now) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    CTransaction transaction(*this, session);
    return transaction.IsActive() &&
           Run(session, "DELETE FROM modem_refusals WHERE instance = $1 AND modem = $2",
               {m_strInstance, modem})
               .Ok() &&
           Run(session,
               "INSERT INTO modem_refusals(instance, modem, fingerprint, reason, refused_at) "
               "VALUES($1, $2, $3, $4, $5)",
               {m_strInstance, modem, fingerprint, reason, now})
               .Ok() &&
           transaction.Commit();
}

std::optional<std::string> CSqlStore::GetModemRefusal(const std::string& modem,
                                                      const std::string& fingerprint) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    const CSqlRows rows = Run(
        session,
        "SELECT reason FROM modem_refusals WHERE instance = $1 AND modem = $2 AND fingerprint = "
        "$3",
        {m_strInstance, modem, fingerprint});
    if (rows.Rows() != 1) {
        return std::nullopt;
    }
    return rows.GetText(0, 0);
}

std::vector<InboxMessage> CSqlStore::ListMqttPending(std::int64_t afterId, int limit) {
    CCall call(*this);
    CSqlSession& session = call.Session();
    return ReadInbox(Run(session,
                         std::string(kInboxColumns) +
                             "WHERE instance = $1 AND mqtt_state = 1 AND id > $2 ORDER BY id "
                             "LIMIT $3",
                         {m_strInstance, afterId, std::int64_t{limit}}));
}

}  // namespace atsms::smsd
