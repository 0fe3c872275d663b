#include "atsmsd/PgStore.h"

#include <optional>
#include <string>
#include <utility>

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
    R"sql(
ALTER TABLE messages ADD COLUMN requested_modem TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN origin TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN send_at BIGINT NOT NULL DEFAULT 0;
ALTER TABLE messages ADD COLUMN expires_at BIGINT NOT NULL DEFAULT 0;
ALTER TABLE messages ADD COLUMN waiting TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN failed_modem TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN resend_of BIGINT NOT NULL DEFAULT 0;
CREATE TABLE sends(
  message_id BIGINT NOT NULL,
  instance TEXT NOT NULL,
  modem TEXT NOT NULL,
  sent_at BIGINT NOT NULL);
CREATE INDEX sends_by_modem ON sends(instance, modem, sent_at);
CREATE INDEX sends_by_message ON sends(message_id);
INSERT INTO sends(message_id, instance, modem, sent_at)
  SELECT id, instance, modem, sent_at FROM messages WHERE sent_at > 0 AND modem <> '';
CREATE TABLE idempotency_keys(
  idempotency_key TEXT PRIMARY KEY,
  fingerprint TEXT NOT NULL,
  message_id BIGINT NOT NULL,
  created_at BIGINT NOT NULL);
CREATE INDEX keys_by_age ON idempotency_keys(created_at);
)sql",
    R"sql(
ALTER TABLE messages ADD COLUMN validity_text TEXT NOT NULL DEFAULT '';
)sql",
    // The received PDUs by the place they were read from (see the SQLite schema), and the
    // token of the connection that claims a message, whose advisory lock says it lives.
    R"sql(
DROP TABLE received_pdus;
CREATE TABLE received_pdus(
  instance TEXT NOT NULL,
  modem TEXT NOT NULL,
  storage TEXT NOT NULL,
  message_index INTEGER NOT NULL,
  pdu TEXT NOT NULL,
  stored_at BIGINT NOT NULL,
  PRIMARY KEY(instance, modem, storage, message_index, pdu));
ALTER TABLE messages ADD COLUMN claim_token INTEGER NOT NULL DEFAULT 0;
CREATE SEQUENCE claim_tokens AS INTEGER;
)sql",
    R"sql(
ALTER TABLE inbox ADD COLUMN mqtt_state INTEGER NOT NULL DEFAULT 0;
CREATE INDEX inbox_mqtt_pending ON inbox(instance, id) WHERE mqtt_state = 1;
)sql",
};

constexpr int kUpgradeCount = static_cast<int>(sizeof(kUpgrades) / sizeof(kUpgrades[0]));
static_assert(kUpgradeCount == kPgSchemaVersion, "one upgrade per schema version");

// The key of the advisory lock that the schema's upgrades run under ("atsmsd" in ASCII).
constexpr const char* kSchemaLockKey = "107152780653412";

// The first key of the claim tokens' advisory locks (the two-key form, apart from the
// schema's one-key lock).
constexpr const char* kClaimLockClass = "1635020659";

// A claim is alive while the connection that made it holds the session advisory lock of the
// token the claim carries. Any role can try a lock, whoever holds it, where pg_stat_activity
// hides other roles' sessions. The connection's own token is not tried (its own lock would
// be granted again); the CASE keeps the lock tried only on sending rows.
SqlDialect PgDialect() {
    SqlDialect dialect;
    dialect.claimLock = " FOR UPDATE SKIP LOCKED";
    dialect.claimOwner = ", claim_token = current_setting('atsmsd.claim_token')::integer";
    static const std::string interrupted =
        std::string(
            " AND claim_token <> current_setting('atsmsd.claim_token')::integer AND CASE "
            "WHEN state = 'sending' THEN pg_try_advisory_xact_lock(") +
        kClaimLockClass + ", claim_token) ELSE false END";
    dialect.interruptedCondition = interrupted.c_str();
    dialect.reportLock = " FOR UPDATE OF p";
    dialect.sweepWhileClaiming = true;
    // kPgQueueChannel.
    dialect.announceQueued = "NOTIFY atsmsd_queue";
    dialect.groupWorkerWrites = false;
    return dialect;
}

// Takes a connection's claim token and its lock (again in a new session).
bool HoldClaimToken(CPgConnection& db, std::int64_t& token) {
    const auto lock = [&db](std::int64_t number) {
        const CPgResult locked = db.Query(
            (std::string("SELECT pg_try_advisory_lock(") + kClaimLockClass + ", $1)").c_str(),
            {std::to_string(number)});
        return locked.Ok() && locked.GetInt(0, 0) == 1;
    };
    // After a reconnect the same token again if no one holds it (so that the claims made
    // before live on); else, and at first, a token never used, which no one holds.
    if (token <= 0 || !lock(token)) {
        const CPgResult next = db.Query("SELECT nextval('claim_tokens')");
        if (!next.Ok()) {
            return false;
        }
        token = next.GetInt(0, 0);
        if (!lock(token)) {
            db.SetLastError("the claim token " + std::to_string(token) +
                            " is held by another connection");
            return false;
        }
    }
    return db.Query("SELECT set_config('atsmsd.claim_token', $1, false)", {std::to_string(token)})
        .Ok();
}

// Parameters travel as text; the server gives them the types of their columns.
std::vector<std::string> TextsOf(const std::vector<SqlParam>& params) {
    std::vector<std::string> texts;
    texts.reserve(params.size());
    for (const SqlParam& param : params) {
        if (const std::int64_t* number = std::get_if<std::int64_t>(&param)) {
            texts.push_back(std::to_string(*number));
        } else {
            texts.push_back(std::get<std::string>(param));
        }
    }
    return texts;
}

CSqlRows RowsOf(CPgConnection& db, const std::string& sql, const std::vector<SqlParam>& params) {
    const CPgResult result = db.Query(sql.c_str(), TextsOf(params));
    CSqlRows rows;
    rows.SetOk(result.Ok());
    rows.SetChanged(result.Changed());
    for (int row = 0; row < result.Rows(); ++row) {
        std::vector<std::optional<std::string>> cells;
        for (int column = 0; column < result.Columns(); ++column) {
            cells.push_back(result.IsNull(row, column)
                                ? std::nullopt
                                : std::optional(result.GetText(row, column)));
        }
        rows.AddRow(std::move(cells));
    }
    return rows;
}

}  // namespace

bool IsPostgresUrl(const std::string& url) {
    return url.compare(0, 13, "postgresql://") == 0 || url.compare(0, 11, "postgres://") == 0;
}

// A leased connection, opened at its first statement with a claim token of its own.
class CPgStore::CPooledSession : public CSqlSession {
public:
    explicit CPooledSession(std::string url) : m_strUrl(std::move(url)) {
        // The session's lock is held: the reconnect happens inside a statement.
        m_db.SetOnReconnect([this] {
            if (m_nToken > 0) {
                HoldClaimToken(m_db, m_nToken);
            }
        });
    }
    CSqlRows Query(const std::string& sql, const std::vector<SqlParam>& params) override {
        return EnsureOpen() ? RowsOf(m_db, sql, params) : CSqlRows();
    }
    bool Execute(const std::string& sql) override {
        return EnsureOpen() && m_db.Execute(sql.c_str());
    }
    bool QueryDeferred(const std::string& sql, const std::vector<SqlParam>& params) override {
        return EnsureOpen() && m_db.QueryDeferred(sql.c_str(), TextsOf(params));
    }
    std::string GetLastError() const override { return m_db.GetLastError(); }
    void SetLastError(const std::string& error) override { m_db.SetLastError(error); }

private:
    bool EnsureOpen() {
        if (!m_bOpen) {
            m_bOpen = m_db.Open(m_strUrl) && HoldClaimToken(m_db, m_nToken);
        }
        return m_bOpen;
    }

    std::string m_strUrl;
    CPgConnection m_db;
    std::int64_t m_nToken = 0;
    bool m_bOpen = false;
};

CPgStore::CPgStore(std::string url, std::string instance)
    : CSqlStore(PgDialect(), std::move(instance)), m_strUrl(std::move(url)) {
    // The connection's mutex is held: the reconnect happens inside a statement.
    m_db.SetOnReconnect([this] {
        if (m_nToken > 0) {
            HoldClaimToken(m_db, m_nToken);
        }
    });
}

CPgStore::~CPgStore() = default;

CStoreLease CPgStore::LeaseConnection() {
    const std::thread::id thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(m_poolMutex);
    if (m_leased.count(thread) != 0) {
        return CStoreLease();
    }
    CPooledSession* session = nullptr;
    if (m_free.empty()) {
        m_pool.push_back(std::make_unique<CPooledSession>(m_strUrl));
        session = m_pool.back().get();
    } else {
        session = m_free.back();
        m_free.pop_back();
    }
    m_leased.emplace(thread, session);
    return CStoreLease([this, thread, session] {
        std::lock_guard<std::mutex> released(m_poolMutex);
        m_leased.erase(thread);
        m_free.push_back(session);
    });
}

CSqlSession& CPgStore::CallerSession() const {
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        const auto found = m_leased.find(std::this_thread::get_id());
        if (found != m_leased.end()) {
            return *found->second;
        }
    }
    return CSqlStore::CallerSession();
}

bool CPgStore::Open() {
    std::lock_guard<std::mutex> lock(Mutex());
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
    if (version != kPgSchemaVersion && (!m_db.Execute("DELETE FROM atsmsd_schema") ||
                                        !m_db.Query("INSERT INTO atsmsd_schema(version) VALUES($1)",
                                                    {std::to_string(kPgSchemaVersion)})
                                             .Ok())) {
        return false;
    }
    return transaction.Commit() && HoldClaimToken(m_db, m_nToken);
}

int CPgStore::ReadSchemaVersion() {
    const CPgResult rows = m_db.Query("SELECT COALESCE(MAX(version), 0) FROM atsmsd_schema");
    if (!rows.Ok()) {
        return -1;
    }
    return static_cast<int>(rows.GetInt(0, 0));
}

int CPgStore::GetSchemaVersion() {
    std::lock_guard<std::mutex> lock(Mutex());
    return ReadSchemaVersion();
}

CSqlRows CPgStore::Query(const std::string& sql, const std::vector<SqlParam>& params) {
    return RowsOf(m_db, sql, params);
}

bool CPgStore::Execute(const std::string& sql) {
    return m_db.Execute(sql.c_str());
}

bool CPgStore::QueryDeferred(const std::string& sql, const std::vector<SqlParam>& params) {
    return m_db.QueryDeferred(sql.c_str(), TextsOf(params));
}

std::string CPgStore::ConnectionError() const {
    return m_db.GetLastError();
}

void CPgStore::SetError(const std::string& error) {
    m_db.SetLastError(error);
}

}  // namespace atsms::smsd
