#include "atsmsd/SqliteStore.h"

#include <utility>

namespace atsms::smsd {

namespace {

// The schema by version: kUpgrades[i] takes a database from version i to i + 1. The tables
// and columns are those of the PostgreSQL schema, so that the shared statements serve both;
// instance is always empty here.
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
    R"sql(
ALTER TABLE messages ADD COLUMN instance TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN requested_modem TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN origin TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN send_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE messages ADD COLUMN expires_at INTEGER NOT NULL DEFAULT 0;
ALTER TABLE messages ADD COLUMN waiting TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN failed_modem TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN resend_of INTEGER NOT NULL DEFAULT 0;
ALTER TABLE message_parts ADD COLUMN instance TEXT NOT NULL DEFAULT '';
ALTER TABLE inbox ADD COLUMN instance TEXT NOT NULL DEFAULT '';
ALTER TABLE inbox_parts ADD COLUMN instance TEXT NOT NULL DEFAULT '';
ALTER TABLE received_pdus ADD COLUMN instance TEXT NOT NULL DEFAULT '';
ALTER TABLE modem_refusals ADD COLUMN instance TEXT NOT NULL DEFAULT '';
CREATE TABLE sends(
  message_id INTEGER NOT NULL,
  instance TEXT NOT NULL,
  modem TEXT NOT NULL,
  sent_at INTEGER NOT NULL);
CREATE INDEX sends_by_modem ON sends(instance, modem, sent_at);
CREATE INDEX sends_by_message ON sends(message_id);
INSERT INTO sends(message_id, instance, modem, sent_at)
  SELECT id, '', modem, sent_at FROM messages WHERE sent_at > 0 AND modem <> '';
CREATE TABLE idempotency_keys(
  idempotency_key TEXT PRIMARY KEY,
  fingerprint TEXT NOT NULL,
  message_id INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE INDEX keys_by_age ON idempotency_keys(created_at);
)sql",
    R"sql(
ALTER TABLE messages ADD COLUMN validity_text TEXT NOT NULL DEFAULT '';
)sql",
    // A received PDU is remembered by the place it was read from, until its deletion there
    // is confirmed: identical messages at other places are messages of their own. The rows
    // of before are dropped; they only stood for deletions that had not been confirmed.
    R"sql(
DROP TABLE received_pdus;
CREATE TABLE received_pdus(
  instance TEXT NOT NULL,
  modem TEXT NOT NULL,
  storage TEXT NOT NULL,
  message_index INTEGER NOT NULL,
  pdu TEXT NOT NULL,
  stored_at INTEGER NOT NULL,
  PRIMARY KEY(instance, modem, storage, message_index, pdu));
)sql",
    // The MQTT bridge's hook: 1 until the broker acknowledged the message.
    R"sql(
ALTER TABLE inbox ADD COLUMN mqtt_state INTEGER NOT NULL DEFAULT 0;
CREATE INDEX inbox_mqtt_pending ON inbox(instance, id) WHERE mqtt_state = 1;
)sql",
    // A claim walks the queued messages in the order of their ids and stops at its window,
    // rather than sorting every queued one (the index of PostgreSQL's schema); the sends past
    // their memory are found without reading every send.
    R"sql(
DROP INDEX messages_by_state;
CREATE INDEX messages_by_state ON messages(state, id);
CREATE INDEX sends_by_time ON sends(sent_at);
)sql",
};

constexpr int kUpgradeCount = static_cast<int>(sizeof(kUpgrades) / sizeof(kUpgrades[0]));
static_assert(kUpgradeCount == kSqliteSchemaVersion, "one upgrade per schema version");

}  // namespace

namespace {

// IMMEDIATE takes the write lock at once, so two writers never deadlock.
SqlDialect SqliteDialect() {
    SqlDialect dialect;
    dialect.begin = "BEGIN IMMEDIATE";
    return dialect;
}

}  // namespace

CSqliteStore::CSqliteStore(std::string path)
    : CSqlStore(SqliteDialect(), std::string()), m_strPath(std::move(path)) {}

bool CSqliteStore::Open() {
    std::lock_guard<std::mutex> lock(Mutex());
    if (!m_db.Open(m_strPath)) {
        return false;
    }
    // WAL: readers never wait for the writer. FULL: a commit is on disk when it returns, so
    // that a message marked sending stays marked even if the machine loses power.
    if (m_strPath != ":memory:" && !m_db.Execute("PRAGMA journal_mode=WAL")) {
        return false;
    }
    // MEMORY: the savepoints of grouped writes keep their pages' earlier contents in memory
    // rather than in temporary files (which are never synced: nothing durable is there).
    if (!m_db.Execute(
            "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY")) {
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
    std::lock_guard<std::mutex> lock(Mutex());
    return ReadSchemaVersion();
}

CSqlRows CSqliteStore::Query(const std::string& sql, const std::vector<SqlParam>& params) {
    CSqlRows rows;
    CSqliteStatement statement(m_db, sql.c_str());
    if (!statement.IsValid()) {
        return rows;
    }
    // The shared statements number their parameters $1, $2 ...: SQLite takes them as names.
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int index = statement.ParameterIndex("$" + std::to_string(i + 1));
        if (index == 0) {
            continue;
        }
        if (const std::int64_t* number = std::get_if<std::int64_t>(&params[i])) {
            statement.Bind(index, *number);
        } else {
            statement.Bind(index, std::get<std::string>(params[i]));
        }
    }
    while (statement.Step()) {
        std::vector<std::optional<std::string>> row;
        for (int column = 0; column < statement.ColumnCount(); ++column) {
            row.push_back(statement.IsNull(column) ? std::nullopt
                                                   : std::optional(statement.GetText(column)));
        }
        rows.AddRow(std::move(row));
    }
    // A statement that gave its rows and then failed (RETURNING before a COMMIT that finds
    // the disk full) gives none: what it returned was never stored.
    if (statement.Failed()) {
        return CSqlRows();
    }
    rows.SetOk(true);
    rows.SetChanged(m_db.GetChanges());
    return rows;
}

bool CSqliteStore::Execute(const std::string& sql) {
    return m_db.Execute(sql);
}

std::string CSqliteStore::ConnectionError() const {
    return m_db.GetLastError();
}

void CSqliteStore::SetError(const std::string& error) {
    m_db.SetLastError(error);
}

}  // namespace atsms::smsd
