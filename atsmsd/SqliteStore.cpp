#include "atsmsd/SqliteStore.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "atsmsd/ReportMatching.h"

namespace atsms::smsd {

namespace {

// The schema by version: kUpgrades[i] takes a database from version i to i + 1.
const char* const kUpgrades[] = {
    R"sql(
CREATE TABLE messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  recipient TEXT NOT NULL,
  text TEXT NOT NULL,
  status_report INTEGER NOT NULL,
  flash INTEGER NOT NULL,
  validity INTEGER NOT NULL,
  state TEXT NOT NULL,
  modem TEXT NOT NULL DEFAULT '',
  parts INTEGER NOT NULL DEFAULT 0,
  error TEXT NOT NULL DEFAULT '',
  attempts INTEGER NOT NULL DEFAULT 0,
  next_attempt_at INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  sent_at INTEGER NOT NULL DEFAULT 0,
  delivered_at INTEGER NOT NULL DEFAULT 0);
CREATE INDEX messages_by_state ON messages(state, next_attempt_at, id);
CREATE TABLE message_parts(
  message_id INTEGER NOT NULL REFERENCES messages(id),
  part INTEGER NOT NULL,
  modem TEXT NOT NULL,
  reference INTEGER NOT NULL,
  status INTEGER NOT NULL DEFAULT -1,
  final INTEGER NOT NULL DEFAULT 0,
  reported_at INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(message_id, part));
CREATE INDEX parts_by_reference ON message_parts(modem, reference, final);
CREATE TABLE inbox(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  modem TEXT NOT NULL,
  sender TEXT NOT NULL,
  text TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  service_centre_time TEXT NOT NULL,
  parts INTEGER NOT NULL,
  exec_state INTEGER NOT NULL,
  webhook_state INTEGER NOT NULL,
  webhook_attempts INTEGER NOT NULL DEFAULT 0,
  webhook_next_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE inbox_parts(
  modem TEXT NOT NULL,
  sender TEXT NOT NULL,
  concat_reference INTEGER NOT NULL,
  total INTEGER NOT NULL,
  part INTEGER NOT NULL,
  text TEXT NOT NULL,
  service_centre_time TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  PRIMARY KEY(modem, sender, concat_reference, total, part));
CREATE TABLE received_pdus(
  modem TEXT NOT NULL,
  pdu TEXT NOT NULL,
  stored_at INTEGER NOT NULL,
  PRIMARY KEY(modem, pdu));
)sql",
    R"sql(
CREATE TABLE modem_refusals(
  modem TEXT PRIMARY KEY,
  fingerprint TEXT NOT NULL,
  reason TEXT NOT NULL,
  refused_at INTEGER NOT NULL);
)sql",
    R"sql(
ALTER TABLE inbox ADD COLUMN missing_parts INTEGER NOT NULL DEFAULT 0;
)sql",
    R"sql(
ALTER TABLE inbox ADD COLUMN exec_attempts INTEGER NOT NULL DEFAULT 0;
ALTER TABLE inbox ADD COLUMN exec_next_at INTEGER NOT NULL DEFAULT 0;
)sql",
};

constexpr int kUpgradeCount = static_cast<int>(sizeof(kUpgrades) / sizeof(kUpgrades[0]));
static_assert(kUpgradeCount == kSqliteSchemaVersion, "one upgrade per schema version");

// A PDU seen once is remembered this long, longer than a modem keeps a message it failed
// to delete.
constexpr std::int64_t kReceivedPduMemoryMs = 30LL * 24 * 3600 * 1000;

constexpr const char* kMessageColumns =
    "SELECT id, recipient, text, status_report, flash, validity, state, modem, parts, error, "
    "attempts, next_attempt_at, created_at, sent_at, delivered_at FROM messages ";

constexpr const char* kInboxColumns =
    "SELECT id, modem, sender, text, received_at, service_centre_time, parts, exec_state, "
    "webhook_state, webhook_attempts, webhook_next_at, missing_parts, exec_attempts, "
    "exec_next_at FROM inbox ";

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

Message MessageFromRow(const CSqliteStatement& row) {
    Message message;
    message.id = row.GetInt(0);
    message.request.to = row.GetText(1);
    message.request.text = row.GetText(2);
    message.request.statusReport = OptionalFlag(row.GetInt(3));
    message.request.flash = OptionalFlag(row.GetInt(4));
    if (row.GetInt(5) >= 0) {
        message.request.validityMinutes = static_cast<int>(row.GetInt(5));
    }
    ParseMessageState(row.GetText(6), message.state);
    message.modem = row.GetText(7);
    message.parts = static_cast<int>(row.GetInt(8));
    message.error = row.GetText(9);
    message.attempts = static_cast<int>(row.GetInt(10));
    message.nextAttemptAt = row.GetInt(11);
    message.createdAt = row.GetInt(12);
    message.sentAt = row.GetInt(13);
    message.deliveredAt = row.GetInt(14);
    return message;
}

HookState HookStateFrom(std::int64_t value) {
    return value == 1 ? HookState::Pending : value == 2 ? HookState::Done : HookState::None;
}

std::int64_t HookStateValue(bool pending) {
    return pending ? 1 : 0;
}

InboxMessage InboxFromRow(const CSqliteStatement& row) {
    InboxMessage message;
    message.id = row.GetInt(0);
    message.modem = row.GetText(1);
    message.sender = row.GetText(2);
    message.text = row.GetText(3);
    message.receivedAt = row.GetInt(4);
    message.serviceCentreTime = row.GetText(5);
    message.parts = static_cast<int>(row.GetInt(6));
    message.exec = HookStateFrom(row.GetInt(7));
    message.webhook = HookStateFrom(row.GetInt(8));
    message.webhookAttempts = static_cast<int>(row.GetInt(9));
    message.webhookNextAt = row.GetInt(10);
    message.missingParts = static_cast<int>(row.GetInt(11));
    message.execAttempts = static_cast<int>(row.GetInt(12));
    message.execNextAt = row.GetInt(13);
    return message;
}

}  // namespace

CSqliteStore::CSqliteStore(std::string path) : m_strPath(std::move(path)) {}

std::string CSqliteStore::GetLastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_db.GetLastError();
}

bool CSqliteStore::Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db.Open(m_strPath)) {
        return false;
    }
    // WAL: readers never wait for the writer. FULL: a commit is on disk when it returns, so
    // that a message marked sending stays marked even if the machine loses power.
    if (m_strPath != ":memory:" && !m_db.Execute("PRAGMA journal_mode=WAL")) {
        return false;
    }
    if (!m_db.Execute("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON")) {
        return false;
    }
    CSqliteTransaction transaction(m_db);
    if (!transaction.IsActive() ||
        !m_db.Execute("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")) {
        return false;
    }
    const int version = ReadSchemaVersion();
    if (version < 0) {
        return false;
    }
    if (version > kSqliteSchemaVersion) {
        m_db.SetLastError(m_strPath + ": schema version " + std::to_string(version) +
                          " is newer than this program's " + std::to_string(kSqliteSchemaVersion));
        return false;
    }
    return Upgrade(version) && transaction.Commit();
}

int CSqliteStore::ReadSchemaVersion() {
    CSqliteStatement select(m_db, "SELECT MAX(version) FROM schema_version");
    if (!select.Step()) {
        return select.Failed() ? -1 : 0;
    }
    return static_cast<int>(select.GetInt(0));
}

bool CSqliteStore::Upgrade(int from) {
    for (int version = from; version < kSqliteSchemaVersion; ++version) {
        if (!m_db.Execute(kUpgrades[version])) {
            return false;
        }
    }
    if (from == kSqliteSchemaVersion) {
        return true;
    }
    // The table holds one row.
    if (!m_db.Execute("DELETE FROM schema_version")) {
        return false;
    }
    CSqliteStatement insert(m_db, "INSERT INTO schema_version(version) VALUES(?)");
    insert.Bind(1, std::int64_t{kSqliteSchemaVersion});
    return insert.Run();
}

int CSqliteStore::GetSchemaVersion() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return ReadSchemaVersion();
}

std::int64_t CSqliteStore::AddMessage(const OutgoingRequest& request, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement insert(m_db,
                            "INSERT INTO messages(recipient, text, status_report, flash, validity, "
                            "state, created_at) VALUES(?, ?, ?, ?, ?, 'queued', ?)");
    insert.Bind(1, request.to);
    insert.Bind(2, request.text);
    insert.Bind(3, FlagValue(request.statusReport));
    insert.Bind(4, FlagValue(request.flash));
    insert.Bind(5, std::int64_t{request.validityMinutes.value_or(-1)});
    insert.Bind(6, now);
    if (!insert.Run()) {
        return -1;
    }
    return m_db.GetLastInsertId();
}

std::vector<Message> CSqliteStore::ReadMessages(CSqliteStatement& statement) {
    std::vector<Message> messages;
    while (statement.Step()) {
        messages.push_back(MessageFromRow(statement));
    }
    for (Message& message : messages) {
        CSqliteStatement parts(m_db,
                               "SELECT part, modem, reference, status, reported_at FROM "
                               "message_parts WHERE message_id = ? ORDER BY part");
        parts.Bind(1, message.id);
        while (parts.Step()) {
            SentPart part;
            part.part = static_cast<int>(parts.GetInt(0));
            part.modem = parts.GetText(1);
            part.reference = static_cast<int>(parts.GetInt(2));
            part.status = static_cast<int>(parts.GetInt(3));
            part.reportedAt = parts.GetInt(4);
            message.sentParts.push_back(part);
        }
    }
    return messages;
}

std::optional<Message> CSqliteStore::ReadMessage(std::int64_t id) {
    CSqliteStatement select(m_db, (std::string(kMessageColumns) + "WHERE id = ?").c_str());
    select.Bind(1, id);
    std::vector<Message> messages = ReadMessages(select);
    if (messages.empty()) {
        return std::nullopt;
    }
    return messages.front();
}

std::optional<Message> CSqliteStore::GetMessage(std::int64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return ReadMessage(id);
}

std::vector<Message> CSqliteStore::ListMessages(std::optional<MessageState> state,
                                                std::int64_t afterId, int limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string sql = std::string(kMessageColumns) + "WHERE id > ? " +
                            (state ? "AND state = ? " : "") + "ORDER BY id LIMIT ?";
    CSqliteStatement select(m_db, sql.c_str());
    select.Bind(1, afterId);
    int next = 2;
    if (state) {
        select.Bind(next++, std::string(MessageStateName(*state)));
    }
    select.Bind(next, std::int64_t{limit});
    return ReadMessages(select);
}

std::optional<Message> CSqliteStore::ClaimNextMessage(const std::string& modem, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteTransaction transaction(m_db);
    CSqliteStatement claim(m_db,
                           "UPDATE messages SET state = 'sending', modem = ? WHERE id = (SELECT id "
                           "FROM messages WHERE state = 'queued' AND next_attempt_at <= ? ORDER "
                           "BY id LIMIT 1) RETURNING id");
    claim.Bind(1, modem);
    claim.Bind(2, now);
    if (!transaction.IsActive() || !claim.Step()) {
        return std::nullopt;
    }
    const std::int64_t id = claim.GetInt(0);
    claim.Run();
    std::optional<Message> message = ReadMessage(id);
    if (claim.Failed() || !transaction.Commit()) {
        return std::nullopt;
    }
    return message;
}

bool CSqliteStore::InsertParts(std::int64_t id, const std::string& modem,
                               const std::vector<int>& references) {
    for (std::size_t i = 0; i < references.size(); ++i) {
        CSqliteStatement insert(m_db,
                                "INSERT OR REPLACE INTO message_parts(message_id, part, modem, "
                                "reference) VALUES(?, ?, ?, ?)");
        insert.Bind(1, id);
        insert.Bind(2, static_cast<std::int64_t>(i + 1));
        insert.Bind(3, modem);
        insert.Bind(4, std::int64_t{references[i]});
        if (!insert.Run()) {
            return false;
        }
    }
    return true;
}

bool CSqliteStore::LeaveSending(std::int64_t id, MessageState state, const std::string& error,
                                const std::vector<int>& references, bool statusReport,
                                std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteTransaction transaction(m_db);
    CSqliteStatement modemOf(m_db,
                             "SELECT modem FROM messages WHERE id = ? AND state = "
                             "'sending'");
    modemOf.Bind(1, id);
    if (!transaction.IsActive() || !modemOf.Step()) {
        if (!modemOf.Failed()) {
            m_db.SetLastError("message " + std::to_string(id) + " is not sending");
        }
        return false;
    }
    const std::string modem = modemOf.GetText(0);
    CSqliteStatement update(m_db,
                            "UPDATE messages SET state = ?, error = ?, parts = ?, sent_at = ?, "
                            "status_report = ?, attempts = attempts + 1 WHERE id = ?");
    update.Bind(1, std::string(MessageStateName(state)));
    update.Bind(2, error);
    update.Bind(3, static_cast<std::int64_t>(references.size()));
    update.Bind(4, references.empty() ? std::int64_t{0} : now);
    update.Bind(5, std::int64_t{statusReport ? 1 : 0});
    update.Bind(6, id);
    return update.Run() && InsertParts(id, modem, references) && transaction.Commit();
}

bool CSqliteStore::MarkSent(std::int64_t id, const std::vector<int>& references, bool statusReport,
                            std::int64_t now) {
    return LeaveSending(id, MessageState::Sent, std::string(), references, statusReport, now);
}

bool CSqliteStore::MarkFailed(std::int64_t id, const std::string& error,
                              const std::vector<int>& references, bool statusReport,
                              std::int64_t now) {
    return LeaveSending(id, MessageState::Failed, error, references, statusReport, now);
}

bool CSqliteStore::MarkUnknown(std::int64_t id, const std::string& error,
                               const std::vector<int>& references, bool statusReport,
                               std::int64_t now) {
    return LeaveSending(id, MessageState::Unknown, error, references, statusReport, now);
}

bool CSqliteStore::Requeue(std::int64_t id, const std::string& error, std::int64_t nextAttemptAt) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement update(m_db,
                            "UPDATE messages SET state = 'queued', error = ?, next_attempt_at = ?, "
                            "attempts = attempts + 1 WHERE id = ? AND state = 'sending'");
    update.Bind(1, error);
    update.Bind(2, nextAttemptAt);
    update.Bind(3, id);
    return update.Run() && m_db.GetChanges() == 1;
}

int CSqliteStore::MarkInterruptedSends(std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement update(m_db,
                            "UPDATE messages SET state = 'unknown', error = 'the send was cut "
                            "off; it may have gone out', sent_at = ? WHERE state = 'sending'");
    update.Bind(1, now);
    if (!update.Run()) {
        return -1;
    }
    return m_db.GetChanges();
}

std::int64_t CSqliteStore::ApplyStatusReport(const StatusReport& report, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteTransaction transaction(m_db);
    CSqliteStatement select(m_db,
                            "SELECT p.message_id, p.part, m.recipient, m.sent_at FROM "
                            "message_parts p JOIN messages m ON m.id = p.message_id WHERE "
                            "p.modem = ? AND p.reference = ? AND p.final = 0 AND "
                            "m.status_report = 1 AND m.state IN ('sent', 'unknown', 'failed')");
    select.Bind(1, report.modem);
    select.Bind(2, std::int64_t{report.reference});
    std::vector<ReportCandidate> candidates;
    while (select.Step()) {
        candidates.push_back(ReportCandidate{select.GetInt(0), static_cast<int>(select.GetInt(1)),
                                             select.GetText(2), select.GetInt(3)});
    }
    if (!transaction.IsActive() || select.Failed()) {
        return -1;
    }
    const int chosen =
        ChooseReportCandidate(candidates, report.recipient, report.serviceCentreTime);
    if (chosen < 0) {
        transaction.Commit();
        return 0;
    }
    const ReportCandidate& candidate = candidates[static_cast<std::size_t>(chosen)];
    CSqliteStatement update(m_db,
                            "UPDATE message_parts SET status = ?, final = ?, reported_at = ? "
                            "WHERE message_id = ? AND part = ?");
    update.Bind(1, std::int64_t{report.status});
    update.Bind(2, std::int64_t{IsFinalStatus(report.status) ? 1 : 0});
    update.Bind(3, now);
    update.Bind(4, candidate.messageId);
    update.Bind(5, std::int64_t{candidate.part});
    if (!update.Run()) {
        return -1;
    }
    // The message's state follows once every part has its final report; a message whose
    // send ended unknown or failed part-way keeps its state.
    CSqliteStatement parts(m_db,
                           "SELECT COUNT(*), SUM(final), SUM(final AND (status < 0 OR status >= "
                           "32)), MIN(CASE WHEN final AND (status < 0 OR status >= 32) THEN part "
                           "END), MAX(reported_at), (SELECT parts FROM messages WHERE id = ?), "
                           "(SELECT state FROM messages WHERE id = ?) FROM message_parts WHERE "
                           "message_id = ?");
    parts.Bind(1, candidate.messageId);
    parts.Bind(2, candidate.messageId);
    parts.Bind(3, candidate.messageId);
    if (!parts.Step()) {
        return -1;
    }
    const std::int64_t count = parts.GetInt(0);
    const std::int64_t finals = parts.GetInt(1);
    const std::int64_t failures = parts.GetInt(2);
    const std::int64_t firstFailed = parts.GetInt(3);
    const std::int64_t lastReport = parts.GetInt(4);
    const std::int64_t expected = parts.GetInt(5);
    const std::string state = parts.GetText(6);
    parts.Run();
    if (state == "sent" && count == expected && finals == count) {
        CSqliteStatement finish(m_db,
                                "UPDATE messages SET state = ?, error = ?, delivered_at = ? "
                                "WHERE id = ?");
        finish.Bind(1, std::string(failures == 0 ? "delivered" : "failed"));
        std::string error;
        if (failures > 0) {
            CSqliteStatement failed(m_db,
                                    "SELECT status FROM message_parts WHERE message_id = ? AND "
                                    "part = ?");
            failed.Bind(1, candidate.messageId);
            failed.Bind(2, firstFailed);
            error = UndeliveredError(static_cast<int>(firstFailed),
                                     failed.Step() ? static_cast<int>(failed.GetInt(0)) : -1);
        }
        finish.Bind(2, error);
        finish.Bind(3, failures == 0 ? lastReport : std::int64_t{0});
        finish.Bind(4, candidate.messageId);
        if (!finish.Run()) {
            return -1;
        }
    }
    if (!transaction.Commit()) {
        return -1;
    }
    return candidate.messageId;
}

bool CSqliteStore::StoreReceivedPart(const ReceivedPart& part, const HookPlan& hooks,
                                     std::int64_t now, StoredPart& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    result = StoredPart{};
    CSqliteTransaction transaction(m_db);
    if (!transaction.IsActive()) {
        return false;
    }
    CSqliteStatement forget(m_db, "DELETE FROM received_pdus WHERE stored_at < ?");
    forget.Bind(1, now - kReceivedPduMemoryMs);
    CSqliteStatement remember(m_db,
                              "INSERT OR IGNORE INTO received_pdus(modem, pdu, stored_at) "
                              "VALUES(?, ?, ?)");
    remember.Bind(1, part.modem);
    remember.Bind(2, part.pdu);
    remember.Bind(3, now);
    if (!forget.Run() || !remember.Run()) {
        return false;
    }
    if (m_db.GetChanges() == 0) {
        result.duplicate = true;
        return transaction.Commit();
    }

    std::string text = part.text;
    std::string serviceCentreTime = part.serviceCentreTime;
    int parts = 1;
    if (part.concatTotal > 1 && part.concatPart >= 1 && part.concatPart <= part.concatTotal) {
        CSqliteStatement keep(m_db,
                              "INSERT OR IGNORE INTO inbox_parts(modem, sender, concat_reference, "
                              "total, part, text, service_centre_time, received_at) VALUES(?, ?, "
                              "?, ?, ?, ?, ?, ?)");
        keep.Bind(1, part.modem);
        keep.Bind(2, part.sender);
        keep.Bind(3, std::int64_t{part.concatReference});
        keep.Bind(4, std::int64_t{part.concatTotal});
        keep.Bind(5, std::int64_t{part.concatPart});
        keep.Bind(6, part.text);
        keep.Bind(7, part.serviceCentreTime);
        keep.Bind(8, now);
        if (!keep.Run()) {
            return false;
        }
        CSqliteStatement gather(m_db,
                                "SELECT text, service_centre_time FROM inbox_parts WHERE modem = "
                                "? AND sender = ? AND concat_reference = ? AND total = ? ORDER "
                                "BY part");
        gather.Bind(1, part.modem);
        gather.Bind(2, part.sender);
        gather.Bind(3, std::int64_t{part.concatReference});
        gather.Bind(4, std::int64_t{part.concatTotal});
        std::vector<std::pair<std::string, std::string>> pieces;
        while (gather.Step()) {
            pieces.emplace_back(gather.GetText(0), gather.GetText(1));
        }
        if (gather.Failed()) {
            return false;
        }
        if (static_cast<int>(pieces.size()) < part.concatTotal) {
            return transaction.Commit();
        }
        text.clear();
        for (const auto& piece : pieces) {
            text += piece.first;
        }
        serviceCentreTime = pieces.front().second;
        parts = part.concatTotal;
        CSqliteStatement drop(m_db,
                              "DELETE FROM inbox_parts WHERE modem = ? AND sender = ? AND "
                              "concat_reference = ? AND total = ?");
        drop.Bind(1, part.modem);
        drop.Bind(2, part.sender);
        drop.Bind(3, std::int64_t{part.concatReference});
        drop.Bind(4, std::int64_t{part.concatTotal});
        if (!drop.Run()) {
            return false;
        }
    }
    if (!InsertInbox(part, text, serviceCentreTime, parts, 0, hooks, now)) {
        return false;
    }
    const std::int64_t id = m_db.GetLastInsertId();
    if (!transaction.Commit()) {
        return false;
    }
    result.inboxId = id;
    return true;
}

bool CSqliteStore::InsertInbox(const ReceivedPart& part, const std::string& text,
                               const std::string& serviceCentreTime, int parts, int missingParts,
                               const HookPlan& hooks, std::int64_t now) {
    CSqliteStatement insert(m_db,
                            "INSERT INTO inbox(modem, sender, text, received_at, "
                            "service_centre_time, parts, exec_state, webhook_state, "
                            "missing_parts) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, part.modem);
    insert.Bind(2, part.sender);
    insert.Bind(3, text);
    insert.Bind(4, now);
    insert.Bind(5, serviceCentreTime);
    insert.Bind(6, std::int64_t{parts});
    insert.Bind(7, HookStateValue(hooks.exec));
    insert.Bind(8, HookStateValue(hooks.webhook));
    insert.Bind(9, std::int64_t{missingParts});
    return insert.Run();
}

int CSqliteStore::CompleteStaleParts(std::int64_t olderThan, const HookPlan& hooks,
                                     std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteTransaction transaction(m_db);
    CSqliteStatement stale(m_db,
                           "SELECT modem, sender, concat_reference, total FROM inbox_parts GROUP "
                           "BY modem, sender, concat_reference, total HAVING MIN(received_at) < "
                           "?");
    stale.Bind(1, olderThan);
    std::vector<ReceivedPart> groups;
    while (stale.Step()) {
        ReceivedPart group;
        group.modem = stale.GetText(0);
        group.sender = stale.GetText(1);
        group.concatReference = static_cast<int>(stale.GetInt(2));
        group.concatTotal = static_cast<int>(stale.GetInt(3));
        groups.push_back(group);
    }
    if (!transaction.IsActive() || stale.Failed()) {
        return -1;
    }
    for (const ReceivedPart& group : groups) {
        CSqliteStatement gather(m_db,
                                "SELECT text, service_centre_time FROM inbox_parts WHERE modem = "
                                "? AND sender = ? AND concat_reference = ? AND total = ? ORDER "
                                "BY part");
        gather.Bind(1, group.modem);
        gather.Bind(2, group.sender);
        gather.Bind(3, std::int64_t{group.concatReference});
        gather.Bind(4, std::int64_t{group.concatTotal});
        std::string text;
        std::string serviceCentreTime;
        int count = 0;
        while (gather.Step()) {
            text += gather.GetText(0);
            if (count++ == 0) {
                serviceCentreTime = gather.GetText(1);
            }
        }
        CSqliteStatement drop(m_db,
                              "DELETE FROM inbox_parts WHERE modem = ? AND sender = ? AND "
                              "concat_reference = ? AND total = ?");
        drop.Bind(1, group.modem);
        drop.Bind(2, group.sender);
        drop.Bind(3, std::int64_t{group.concatReference});
        drop.Bind(4, std::int64_t{group.concatTotal});
        if (gather.Failed() ||
            !InsertInbox(group, text, serviceCentreTime, group.concatTotal,
                         group.concatTotal - count, hooks, now) ||
            !drop.Run()) {
            return -1;
        }
    }
    if (!transaction.Commit()) {
        return -1;
    }
    return static_cast<int>(groups.size());
}

std::vector<InboxMessage> CSqliteStore::ReadInbox(CSqliteStatement& statement) {
    std::vector<InboxMessage> messages;
    while (statement.Step()) {
        messages.push_back(InboxFromRow(statement));
    }
    return messages;
}

std::optional<InboxMessage> CSqliteStore::GetInboxMessage(std::int64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement select(m_db, (std::string(kInboxColumns) + "WHERE id = ?").c_str());
    select.Bind(1, id);
    std::vector<InboxMessage> messages = ReadInbox(select);
    if (messages.empty()) {
        return std::nullopt;
    }
    return messages.front();
}

std::vector<InboxMessage> CSqliteStore::ListInbox(std::int64_t sinceId, int limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement select(
        m_db, (std::string(kInboxColumns) + "WHERE id > ? ORDER BY id LIMIT ?").c_str());
    select.Bind(1, sinceId);
    select.Bind(2, std::int64_t{limit});
    return ReadInbox(select);
}

bool CSqliteStore::DeleteInboxMessage(std::int64_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement remove(m_db, "DELETE FROM inbox WHERE id = ?");
    remove.Bind(1, id);
    return remove.Run() && m_db.GetChanges() == 1;
}

std::vector<InboxMessage> CSqliteStore::ListDueHooks(std::int64_t now, int limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement select(
        m_db, (std::string(kInboxColumns) + "WHERE (exec_state = 1 AND exec_next_at <= ?1) OR "
                                            "(webhook_state = 1 AND webhook_next_at <= ?1) "
                                            "ORDER BY id LIMIT ?2")
                  .c_str());
    select.Bind(1, now);
    select.Bind(2, std::int64_t{limit});
    return ReadInbox(select);
}

bool CSqliteStore::SetHookDone(std::int64_t id, HookKind kind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement update(m_db, kind == HookKind::Exec
                                      ? "UPDATE inbox SET exec_state = 2 WHERE id = ?"
                                      : "UPDATE inbox SET webhook_state = 2, webhook_attempts = "
                                        "webhook_attempts + 1 WHERE id = ?");
    update.Bind(1, id);
    return update.Run();
}

bool CSqliteStore::SetWebhookRetry(std::int64_t id, std::int64_t nextAt) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement update(m_db,
                            "UPDATE inbox SET webhook_attempts = webhook_attempts + 1, "
                            "webhook_next_at = ? WHERE id = ?");
    update.Bind(1, nextAt);
    update.Bind(2, id);
    return update.Run();
}

bool CSqliteStore::SetExecRetry(std::int64_t id, std::int64_t nextAt) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement update(m_db,
                            "UPDATE inbox SET exec_attempts = exec_attempts + 1, exec_next_at = ? "
                            "WHERE id = ?");
    update.Bind(1, nextAt);
    update.Bind(2, id);
    return update.Run();
}

bool CSqliteStore::SetModemRefusal(const std::string& modem, const std::string& fingerprint,
                                   const std::string& reason, std::int64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement upsert(m_db,
                            "INSERT OR REPLACE INTO modem_refusals(modem, fingerprint, reason, "
                            "refused_at) VALUES(?, ?, ?, ?)");
    upsert.Bind(1, modem);
    upsert.Bind(2, fingerprint);
    upsert.Bind(3, reason);
    upsert.Bind(4, now);
    return upsert.Run();
}

std::optional<std::string> CSqliteStore::GetModemRefusal(const std::string& modem,
                                                         const std::string& fingerprint) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CSqliteStatement select(
        m_db, "SELECT reason FROM modem_refusals WHERE modem = ? AND fingerprint = ?");
    select.Bind(1, modem);
    select.Bind(2, fingerprint);
    if (!select.Step()) {
        return std::nullopt;
    }
    return select.GetText(0);
}

}  // namespace atsms::smsd
