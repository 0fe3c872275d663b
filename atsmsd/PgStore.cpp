#include "atsmsd/PgStore.h"

#include <cstddef>
#include <utility>

#include "atsmsd/ReportMatching.h"

namespace atsms::smsd {

namespace {

// The schema by version: kUpgrades[i] takes a database from version i to i + 1.
const char* const kUpgrades[] = {
    R"sql(
CREATE TABLE messages(
  id BIGSERIAL PRIMARY KEY,
  recipient TEXT NOT NULL,
  text TEXT NOT NULL,
  status_report INTEGER NOT NULL,
  flash INTEGER NOT NULL,
  validity INTEGER NOT NULL,
  state TEXT NOT NULL,
  instance TEXT NOT NULL DEFAULT '',
  modem TEXT NOT NULL DEFAULT '',
  claim_pid INTEGER NOT NULL DEFAULT 0,
  claim_started TIMESTAMPTZ,
  parts INTEGER NOT NULL DEFAULT 0,
  error TEXT NOT NULL DEFAULT '',
  attempts INTEGER NOT NULL DEFAULT 0,
  next_attempt_at BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  sent_at BIGINT NOT NULL DEFAULT 0,
  delivered_at BIGINT NOT NULL DEFAULT 0);
CREATE INDEX messages_due ON messages(next_attempt_at, id) WHERE state = 'queued';
CREATE INDEX messages_sending ON messages(id) WHERE state = 'sending';
CREATE INDEX messages_by_state ON messages(state, id);
CREATE TABLE message_parts(
  message_id BIGINT NOT NULL REFERENCES messages(id),
  part INTEGER NOT NULL,
  instance TEXT NOT NULL,
  modem TEXT NOT NULL,
  reference INTEGER NOT NULL,
  status INTEGER NOT NULL DEFAULT -1,
  final BOOLEAN NOT NULL DEFAULT false,
  reported_at BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY(message_id, part));
CREATE INDEX parts_by_reference ON message_parts(instance, modem, reference) WHERE NOT final;
CREATE TABLE inbox(
  id BIGSERIAL PRIMARY KEY,
  instance TEXT NOT NULL,
  modem TEXT NOT NULL,
  sender TEXT NOT NULL,
  text TEXT NOT NULL,
  received_at BIGINT NOT NULL,
  service_centre_time TEXT NOT NULL,
  parts INTEGER NOT NULL,
  exec_state INTEGER NOT NULL,
  webhook_state INTEGER NOT NULL,
  webhook_attempts INTEGER NOT NULL DEFAULT 0,
  webhook_next_at BIGINT NOT NULL DEFAULT 0,
  missing_parts INTEGER NOT NULL DEFAULT 0);
CREATE TABLE inbox_parts(
  instance TEXT NOT NULL,
  modem TEXT NOT NULL,
  sender TEXT NOT NULL,
  concat_reference INTEGER NOT NULL,
  total INTEGER NOT NULL,
  part INTEGER NOT NULL,
  text TEXT NOT NULL,
  service_centre_time TEXT NOT NULL,
  received_at BIGINT NOT NULL,
  PRIMARY KEY(instance, modem, sender, concat_reference, total, part));
CREATE TABLE received_pdus(
  instance TEXT NOT NULL,
  modem TEXT NOT NULL,
  pdu TEXT NOT NULL,
  stored_at BIGINT NOT NULL,
  PRIMARY KEY(instance, modem, pdu));
CREATE TABLE modem_refusals(
  instance TEXT NOT NULL,
  modem TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  reason TEXT NOT NULL,
  refused_at BIGINT NOT NULL,
  PRIMARY KEY(instance, modem));
)sql",
    R"sql(
ALTER TABLE inbox ADD COLUMN exec_attempts INTEGER NOT NULL DEFAULT 0;
ALTER TABLE inbox ADD COLUMN exec_next_at BIGINT NOT NULL DEFAULT 0;
)sql",
};

constexpr int kUpgradeCount = static_cast<int>(sizeof(kUpgrades) / sizeof(kUpgrades[0]));
static_assert(kUpgradeCount == kPgSchemaVersion, "one upgrade per schema version");

// The key of the advisory lock that the schema's upgrades run under ("atsmsd" in ASCII).
constexpr const char* kSchemaLockKey = "107152780653412";

// A PDU seen once is remembered this long, longer than a modem keeps a message it failed
// to delete.
constexpr std::int64_t kReceivedPduMemoryMs = 30LL * 24 * 3600 * 1000;

// How often a claim also looks for sends that a connection gone left behind.
constexpr std::int64_t kSweepIntervalMs = 5000;

constexpr const char* kInterruptedError = "the send was cut off; it may have gone out";

constexpr const char* kMessageColumns =
    "id, recipient, text, status_report, flash, validity, state, modem, parts, error, "
    "attempts, next_attempt_at, created_at, sent_at, delivered_at";

constexpr const char* kInboxColumns =
    "SELECT id, modem, sender, text, received_at, service_centre_time, parts, exec_state, "
    "webhook_state, webhook_attempts, webhook_next_at, missing_parts, exec_attempts, "
    "exec_next_at FROM inbox ";

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

// Options left to the modem are kept as -1.
std::optional<bool> OptionalFlag(std::int64_t value) {
    if (value < 0) {
        return std::nullopt;
    }
    return value != 0;
}

std::string FlagValue(const std::optional<bool>& flag) {
    return flag ? (*flag ? "1" : "0") : "-1";
}

Message MessageFromRow(const CPgResult& rows, int row) {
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
    return message;
}

HookState HookStateFrom(std::int64_t value) {
    return value == 1 ? HookState::Pending : value == 2 ? HookState::Done : HookState::None;
}

std::vector<InboxMessage> InboxFromRows(const CPgResult& rows) {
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
        messages.push_back(message);
    }
    return messages;
}

}  // namespace

bool IsPostgresUrl(const std::string& url) {
    return url.compare(0, 13, "postgresql://") == 0 || url.compare(0, 11, "postgres://") == 0;
}

CPgStore::CPgStore(std::string url, std::string instance)
    : m_strUrl(std::move(url)), m_strInstance(std::move(instance)) {}

std::string CPgStore::GetLastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_db.GetLastError();
}

bool CPgStore::Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db.Open(m_strUrl)) {
        return false;
    }
    // The lock is the transaction's: a second service that starts meanwhile waits here and
    // then finds the schema made.
    CPgTransaction transaction(m_db);
    if (!transaction.IsActive() ||
        !m_db.Query((std::string("SELECT pg_advisory_xact_lock(") + kSchemaLockKey + ")").c_str())
             .Ok() ||
        !m_db.Execute("CREATE TABLE IF NOT EXISTS atsmsd_schema(version INTEGER NOT NULL)")) {
        return false;
    }
    const int version = ReadSchemaVersion();
    if (version < 0) {
        return false;
    }
    if (version > kPgSchemaVersion) {
        m_db.SetLastError("schema version " + std::to_string(version) +
                          " is newer than this program's " + std::to_string(kPgSchemaVersion));
        return false;
    }
    for (int step = version; step < kPgSchemaVersion; ++step) {
        if (!m_db.Execute(kUpgrades[step])) {
            return false;
        }
    }
    if (version != kPgSchemaVersion &&
        (!m_db.Execute("DELETE FROM atsmsd_schema") ||
         !m_db.Query("INSERT INTO atsmsd_schema(version) VALUES($1)", {Number(kPgSchemaVersion)})
              .Ok())) {
        return false;
    }
    return transaction.Commit();
}

int CPgStore::ReadSchemaVersion() {
    const CPgResult rows = m_db.Query("SELECT COALESCE(MAX(version), 0) FROM atsmsd_schema");
    if (!rows.Ok()) {
        return -1;
    }
    return static_cast<int>(rows.GetInt(0, 0));
}

int CPgStore::GetSchemaVersion() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return ReadSchemaVersion();
}

std::int64_t CPgStore::AddMessage(const OutgoingRequest& request, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const CPgResult rows = m_db.Query(
        "INSERT INTO messages(recipient, text, status_report, flash, validity, state, "
        "created_at) VALUES($1, $2, $3, $4, $5, 'queued', $6) RETURNING id",
        {request.to, request.text, FlagValue(request.statusReport), FlagValue(request.flash),
         Number(request.validityMinutes.value_or(-1)), Number(now)});
    if (rows.Rows() != 1) {
        return -1;
    }
    return rows.GetInt(0, 0);
}

std::vector<Message> CPgStore::ReadMessages(const CPgResult& rows) {
    std::vector<Message> messages;
    for (int row = 0; row < rows.Rows(); ++row) {
        messages.push_back(MessageFromRow(rows, row));
    }
    for (Message& message : messages) {
        const CPgResult parts = m_db.Query(
            "SELECT part, modem, reference, status, reported_at FROM message_parts WHERE "
            "message_id = $1 ORDER BY part",
            {Number(message.id)});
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

std::optional<Message> CPgStore::ReadMessage(std::int64_t id) {
    const CPgResult rows = m_db.Query(
        (std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id = $1").c_str(),
        {Number(id)});
    std::vector<Message> messages = ReadMessages(rows);
    if (messages.empty()) {
        return std::nullopt;
    }
    return messages.front();
}

std::optional<Message> CPgStore::GetMessage(std::int64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return ReadMessage(id);
}

std::vector<Message> CPgStore::ListMessages(std::optional<MessageState> state, std::int64_t afterId,
                                            int limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> params = {Number(afterId), Number(limit)};
    std::string sql = std::string("SELECT ") + kMessageColumns + " FROM messages WHERE id > $1 ";
    if (state) {
        sql += "AND state = $3 ";
        params.emplace_back(MessageStateName(*state));
    }
    sql += "ORDER BY id LIMIT $2";
    return ReadMessages(m_db.Query(sql.c_str(), params));
}

int CPgStore::MarkOrphanedSends(std::int64_t now) {
    // A claim is alive while the connection that made it is: the same backend process,
    // started at the same time (a process id alone may be used again).
    const CPgResult rows = m_db.Query(
        "UPDATE messages m SET state = 'unknown', error = $1, sent_at = $2 WHERE state = "
        "'sending' AND NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = m.claim_pid "
        "AND a.backend_start = m.claim_started)",
        {kInterruptedError, Number(now)});
    if (!rows.Ok()) {
        return -1;
    }
    m_nLastSweep = now;
    return rows.Changed();
}

int CPgStore::MarkInterruptedSends(std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return MarkOrphanedSends(now);
}

std::optional<Message> CPgStore::ClaimNextMessage(const std::string& modem, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (now - m_nLastSweep >= kSweepIntervalMs || now < m_nLastSweep) {
        MarkOrphanedSends(now);
    }
    // One statement, so one transaction: the row is locked from the SELECT to the commit,
    // and a row that another service holds is passed over rather than waited for.
    const CPgResult rows = m_db.Query(
        (std::string("UPDATE messages SET state = 'sending', modem = $1, instance = $2, "
                     "claim_pid = pg_backend_pid(), claim_started = (SELECT backend_start FROM "
                     "pg_stat_activity WHERE pid = pg_backend_pid()) WHERE id = (SELECT id FROM "
                     "messages WHERE state = 'queued' AND next_attempt_at <= $3 ORDER BY id "
                     "LIMIT 1 FOR UPDATE SKIP LOCKED) RETURNING ") +
         kMessageColumns)
            .c_str(),
        {modem, m_strInstance, Number(now)});
    if (rows.Rows() != 1) {
        return std::nullopt;
    }
    std::vector<Message> messages = ReadMessages(rows);
    return messages.front();
}

bool CPgStore::LeaveSending(std::int64_t id, MessageState state, const std::string& error,
                            const std::vector<int>& references, bool statusReport,
                            std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CPgTransaction transaction(m_db);
    if (!transaction.IsActive()) {
        return false;
    }
    const CPgResult rows = m_db.Query(
        "UPDATE messages SET state = $1, error = $2, parts = $3, sent_at = $4, "
        "status_report = $5, attempts = attempts + 1 WHERE id = $6 AND state = "
        "'sending' RETURNING modem, instance",
        {MessageStateName(state), error, Number(static_cast<std::int64_t>(references.size())),
         Number(references.empty() ? 0 : now), statusReport ? "1" : "0", Number(id)});
    if (rows.Rows() != 1) {
        if (rows.Ok()) {
            m_db.SetLastError("message " + std::to_string(id) + " is not sending");
        }
        return false;
    }
    const std::string modem = rows.GetText(0, 0);
    const std::string instance = rows.GetText(0, 1);
    for (std::size_t i = 0; i < references.size(); ++i) {
        if (!m_db.Query("INSERT INTO message_parts(message_id, part, instance, modem, reference) "
                        "VALUES($1, $2, $3, $4, $5) ON CONFLICT (message_id, part) DO UPDATE SET "
                        "instance = EXCLUDED.instance, modem = EXCLUDED.modem, reference = "
                        "EXCLUDED.reference, status = -1, final = false, reported_at = 0",
                        {Number(id), Number(static_cast<std::int64_t>(i + 1)), instance, modem,
                         Number(references[i])})
                 .Ok()) {
            return false;
        }
    }
    return transaction.Commit();
}

bool CPgStore::MarkSent(std::int64_t id, const std::vector<int>& references, bool statusReport,
                        std::int64_t now) {
    return LeaveSending(id, MessageState::Sent, std::string(), references, statusReport, now);
}

bool CPgStore::MarkFailed(std::int64_t id, const std::string& error,
                          const std::vector<int>& references, bool statusReport, std::int64_t now) {
    return LeaveSending(id, MessageState::Failed, error, references, statusReport, now);
}

bool CPgStore::MarkUnknown(std::int64_t id, const std::string& error,
                           const std::vector<int>& references, bool statusReport,
                           std::int64_t now) {
    return LeaveSending(id, MessageState::Unknown, error, references, statusReport, now);
}

bool CPgStore::Requeue(std::int64_t id, const std::string& error, std::int64_t nextAttemptAt) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const CPgResult rows = m_db.Query(
        "UPDATE messages SET state = 'queued', error = $1, next_attempt_at = $2, "
        "attempts = attempts + 1 WHERE id = $3 AND state = 'sending'",
        {error, Number(nextAttemptAt), Number(id)});
    return rows.Changed() == 1;
}

std::int64_t CPgStore::ApplyStatusReport(const StatusReport& report, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CPgTransaction transaction(m_db);
    if (!transaction.IsActive()) {
        return -1;
    }
    const CPgResult rows = m_db.Query(
        "SELECT p.message_id, p.part, m.recipient, m.sent_at FROM message_parts p JOIN "
        "messages m ON m.id = p.message_id WHERE p.instance = $1 AND p.modem = $2 AND "
        "p.reference = $3 AND NOT p.final AND m.status_report = 1 AND m.state IN ('sent', "
        "'unknown', 'failed') FOR UPDATE OF p",
        {m_strInstance, report.modem, Number(report.reference)});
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
    const std::string id = Number(candidate.messageId);
    if (!m_db.Query("UPDATE message_parts SET status = $1, final = $2, reported_at = $3 WHERE "
                    "message_id = $4 AND part = $5",
                    {Number(report.status), IsFinalStatus(report.status) ? "true" : "false",
                     Number(now), id, Number(candidate.part)})
             .Ok()) {
        return -1;
    }
    // The message's state follows once every part has its final report; a message whose
    // send ended unknown or failed part-way keeps its state.
    const CPgResult parts = m_db.Query(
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
            const CPgResult failed =
                m_db.Query("SELECT status FROM message_parts WHERE message_id = $1 AND part = $2",
                           {id, Number(firstFailed)});
            error =
                UndeliveredError(static_cast<int>(firstFailed),
                                 failed.Rows() == 1 ? static_cast<int>(failed.GetInt(0, 0)) : -1);
        }
        if (!m_db.Query("UPDATE messages SET state = $1, error = $2, delivered_at = $3 WHERE id "
                        "= $4",
                        {failures == 0 ? "delivered" : "failed", error,
                         Number(failures == 0 ? lastReport : 0), id})
                 .Ok()) {
            return -1;
        }
    }
    if (!transaction.Commit()) {
        return -1;
    }
    return candidate.messageId;
}

bool CPgStore::StoreReceivedPart(const ReceivedPart& part, const HookPlan& hooks, std::int64_t now,
                                 StoredPart& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    result = StoredPart{};
    CPgTransaction transaction(m_db);
    if (!transaction.IsActive() || !m_db.Query("DELETE FROM received_pdus WHERE stored_at < $1",
                                               {Number(now - kReceivedPduMemoryMs)})
                                        .Ok()) {
        return false;
    }
    const CPgResult remembered = m_db.Query(
        "INSERT INTO received_pdus(instance, modem, pdu, stored_at) VALUES($1, $2, "
        "$3, $4) ON CONFLICT DO NOTHING",
        {m_strInstance, part.modem, part.pdu, Number(now)});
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
        const std::vector<std::string> key = {m_strInstance, part.modem, part.sender,
                                              Number(part.concatReference),
                                              Number(part.concatTotal)};
        std::vector<std::string> row = key;
        row.insert(row.end(),
                   {Number(part.concatPart), part.text, part.serviceCentreTime, Number(now)});
        if (!m_db.Query("INSERT INTO inbox_parts(instance, modem, sender, concat_reference, "
                        "total, part, text, service_centre_time, received_at) VALUES($1, $2, "
                        "$3, $4, $5, $6, $7, $8, $9) ON CONFLICT DO NOTHING",
                        row)
                 .Ok()) {
            return false;
        }
        const CPgResult pieces = m_db.Query(
            "SELECT text, service_centre_time FROM inbox_parts WHERE instance = $1 AND modem = "
            "$2 AND sender = $3 AND concat_reference = $4 AND total = $5 ORDER BY part",
            key);
        if (!pieces.Ok()) {
            return false;
        }
        if (pieces.Rows() < part.concatTotal) {
            return transaction.Commit();
        }
        text.clear();
        for (int i = 0; i < pieces.Rows(); ++i) {
            text += pieces.GetText(i, 0);
        }
        serviceCentreTime = pieces.GetText(0, 1);
        parts = part.concatTotal;
        if (!m_db.Query("DELETE FROM inbox_parts WHERE instance = $1 AND modem = $2 AND sender "
                        "= $3 AND concat_reference = $4 AND total = $5",
                        key)
                 .Ok()) {
            return false;
        }
    }
    const std::int64_t id = InsertInbox(part, text, serviceCentreTime, parts, 0, hooks, now);
    if (id <= 0 || !transaction.Commit()) {
        return false;
    }
    result.inboxId = id;
    return true;
}

std::int64_t CPgStore::InsertInbox(const ReceivedPart& part, const std::string& text,
                                   const std::string& serviceCentreTime, int parts,
                                   int missingParts, const HookPlan& hooks, std::int64_t now) {
    const CPgResult inserted = m_db.Query(
        "INSERT INTO inbox(instance, modem, sender, text, received_at, service_centre_time, "
        "parts, exec_state, webhook_state, missing_parts) VALUES($1, $2, $3, $4, $5, $6, $7, $8, "
        "$9, $10) RETURNING id",
        {m_strInstance, part.modem, part.sender, text, Number(now), serviceCentreTime,
         Number(parts), hooks.exec ? "1" : "0", hooks.webhook ? "1" : "0", Number(missingParts)});
    return inserted.Rows() == 1 ? inserted.GetInt(0, 0) : -1;
}

int CPgStore::CompleteStaleParts(std::int64_t olderThan, const HookPlan& hooks, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CPgTransaction transaction(m_db);
    if (!transaction.IsActive()) {
        return -1;
    }
    // The parts this service's modems received; another service completes its own.
    const CPgResult stale = m_db.Query(
        "SELECT modem, sender, concat_reference, total FROM inbox_parts WHERE instance = $1 "
        "GROUP BY modem, sender, concat_reference, total HAVING MIN(received_at) < $2",
        {m_strInstance, Number(olderThan)});
    if (!stale.Ok()) {
        return -1;
    }
    for (int row = 0; row < stale.Rows(); ++row) {
        ReceivedPart group;
        group.modem = stale.GetText(row, 0);
        group.sender = stale.GetText(row, 1);
        group.concatReference = static_cast<int>(stale.GetInt(row, 2));
        group.concatTotal = static_cast<int>(stale.GetInt(row, 3));
        const std::vector<std::string> key = {m_strInstance, group.modem, group.sender,
                                              Number(group.concatReference),
                                              Number(group.concatTotal)};
        const CPgResult pieces = m_db.Query(
            "SELECT text, service_centre_time FROM inbox_parts WHERE instance = $1 AND modem = "
            "$2 AND sender = $3 AND concat_reference = $4 AND total = $5 ORDER BY part",
            key);
        std::string text;
        for (int i = 0; i < pieces.Rows(); ++i) {
            text += pieces.GetText(i, 0);
        }
        if (!pieces.Ok() ||
            InsertInbox(group, text, pieces.GetText(0, 1), group.concatTotal,
                        group.concatTotal - pieces.Rows(), hooks, now) <= 0 ||
            !m_db.Query("DELETE FROM inbox_parts WHERE instance = $1 AND modem = $2 AND sender "
                        "= $3 AND concat_reference = $4 AND total = $5",
                        key)
                 .Ok()) {
            return -1;
        }
    }
    if (!transaction.Commit()) {
        return -1;
    }
    return stale.Rows();
}

std::optional<InboxMessage> CPgStore::GetInboxMessage(std::int64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<InboxMessage> messages = InboxFromRows(
        m_db.Query((std::string(kInboxColumns) + "WHERE id = $1").c_str(), {Number(id)}));
    if (messages.empty()) {
        return std::nullopt;
    }
    return messages.front();
}

std::vector<InboxMessage> CPgStore::ListInbox(std::int64_t sinceId, int limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return InboxFromRows(
        m_db.Query((std::string(kInboxColumns) + "WHERE id > $1 ORDER BY id LIMIT $2").c_str(),
                   {Number(sinceId), Number(limit)}));
}

bool CPgStore::DeleteInboxMessage(std::int64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_db.Query("DELETE FROM inbox WHERE id = $1", {Number(id)}).Changed() == 1;
}

std::vector<InboxMessage> CPgStore::ListDueHooks(std::int64_t now, int limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The hooks of a message run on the service that received it.
    return InboxFromRows(m_db.Query(
        (std::string(kInboxColumns) +
         "WHERE instance = $1 AND ((exec_state = 1 AND exec_next_at <= $2) OR (webhook_state = 1 "
         "AND webhook_next_at <= $2)) ORDER BY id LIMIT $3")
            .c_str(),
        {m_strInstance, Number(now), Number(limit)}));
}

bool CPgStore::SetHookDone(std::int64_t id, HookKind kind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_db
        .Query(kind == HookKind::Exec ? "UPDATE inbox SET exec_state = 2 WHERE id = $1"
                                      : "UPDATE inbox SET webhook_state = 2, webhook_attempts = "
                                        "webhook_attempts + 1 WHERE id = $1",
               {Number(id)})
        .Ok();
}

bool CPgStore::SetWebhookRetry(std::int64_t id, std::int64_t nextAt) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_db
        .Query(
            "UPDATE inbox SET webhook_attempts = webhook_attempts + 1, webhook_next_at = $1 "
            "WHERE id = $2",
            {Number(nextAt), Number(id)})
        .Ok();
}

bool CPgStore::SetExecRetry(std::int64_t id, std::int64_t nextAt) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_db
        .Query(
            "UPDATE inbox SET exec_attempts = exec_attempts + 1, exec_next_at = $1 WHERE id = "
            "$2",
            {Number(nextAt), Number(id)})
        .Ok();
}

bool CPgStore::SetModemRefusal(const std::string& modem, const std::string& fingerprint,
                               const std::string& reason, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_db
        .Query(
            "INSERT INTO modem_refusals(instance, modem, fingerprint, reason, refused_at) "
            "VALUES($1, $2, $3, $4, $5) ON CONFLICT (instance, modem) DO UPDATE SET "
            "fingerprint = EXCLUDED.fingerprint, reason = EXCLUDED.reason, refused_at = "
            "EXCLUDED.refused_at",
            {m_strInstance, modem, fingerprint, reason, Number(now)})
        .Ok();
}

std::optional<std::string> CPgStore::GetModemRefusal(const std::string& modem,
                                                     const std::string& fingerprint) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const CPgResult rows = m_db.Query(
        "SELECT reason FROM modem_refusals WHERE instance = $1 AND modem = $2 AND "
        "fingerprint = $3",
        {m_strInstance, modem, fingerprint});
    if (rows.Rows() != 1) {
        return std::nullopt;
    }
    return rows.GetText(0, 0);
}

}  // namespace atsms::smsd
