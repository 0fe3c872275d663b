#include "atsmsd/Sqlite.h"

#include <sqlite3.h>

#include <cstring>

namespace atsms::smsd {

CSqliteDatabase::~CSqliteDatabase() {
    Close();
}

bool CSqliteDatabase::Close() {
    for (auto& [sql, kept] : m_kept) {
        sqlite3_finalize(kept.statement);
    }
    m_kept.clear();
    if (m_pDb == nullptr) {
        return true;
    }
    // A statement still in use keeps the connection (closed when it is finalized).
    const bool closed = sqlite3_close(m_pDb) == SQLITE_OK;
    if (!closed) {
        sqlite3_close_v2(m_pDb);
    }
    m_pDb = nullptr;
    return closed;
}

bool CSqliteDatabase::Open(const std::string& path) {
    Close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_pDb, flags, nullptr) != SQLITE_OK) {
        m_strError = path + ": " + (m_pDb != nullptr ? sqlite3_errmsg(m_pDb) : "cannot open");
        return false;
    }
    // Another process (or a daemon started twice) holding a lock is waited for a while.
    sqlite3_busy_timeout(m_pDb, 5000);
    return true;
}

bool CSqliteDatabase::Acquire(const char* sql, sqlite3_stmt*& statement, Kept*& kept, bool& more) {
    statement = nullptr;
    kept = nullptr;
    more = false;
    const auto found = m_kept.find(sql);
    if (found != m_kept.end() && !found->second.inUse) {
        found->second.inUse = true;
        kept = &found->second;
        statement = kept->statement;
        return true;
    }
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(m_pDb, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, &tail) !=
        SQLITE_OK) {
        m_strError = sqlite3_errmsg(m_pDb);
        statement = nullptr;
        return false;
    }
    more = tail != nullptr && tail[std::strspn(tail, " \t\r\n;")] != '\0';
    if (statement != nullptr && !more && found == m_kept.end() && m_kept.size() < kMaxKept) {
        kept = &m_kept.emplace(sql, Kept{statement, true}).first->second;
    }
    return true;
}

void CSqliteDatabase::Release(sqlite3_stmt* statement, Kept* kept) {
    if (kept == nullptr) {
        sqlite3_finalize(statement);
        return;
    }
    // The error of a failed step was taken already; reset gives it again.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    kept->inUse = false;
}

bool CSqliteDatabase::Execute(const std::string& sql) {
    {
        CSqliteStatement statement(*this, sql.c_str());
        if (!statement.m_bMore) {
            return statement.Run();
        }
    }
    // Several statements (a schema's upgrade) are run once, each prepared as it comes.
    char* message = nullptr;
    if (sqlite3_exec(m_pDb, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        m_strError = message != nullptr ? message : "SQLite error";
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::int64_t CSqliteDatabase::GetLastInsertId() const {
    return sqlite3_last_insert_rowid(m_pDb);
}

int CSqliteDatabase::GetChanges() const {
    return sqlite3_changes(m_pDb);
}

CSqliteStatement::CSqliteStatement(CSqliteDatabase& db, const char* sql) : m_db(db) {
    m_bFailed = !db.Acquire(sql, m_pStatement, m_pKept, m_bMore);
}

CSqliteStatement::~CSqliteStatement() {
    CSqliteDatabase::Release(m_pStatement, m_pKept);
}

void CSqliteStatement::Bind(int index, std::int64_t value) {
    if (m_pStatement != nullptr) {
        sqlite3_bind_int64(m_pStatement, index, value);
    }
}

void CSqliteStatement::Bind(int index, const std::string& value) {
    if (m_pStatement != nullptr) {
        sqlite3_bind_text(m_pStatement, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
    }
}

int CSqliteStatement::ParameterIndex(const std::string& name) const {
    return m_pStatement != nullptr ? sqlite3_bind_parameter_index(m_pStatement, name.c_str()) : 0;
}

int CSqliteStatement::ColumnCount() const {
    return m_pStatement != nullptr ? sqlite3_column_count(m_pStatement) : 0;
}

bool CSqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(m_pStatement, column) == SQLITE_NULL;
}

bool CSqliteStatement::Step() {
    if (m_pStatement == nullptr) {
        return false;
    }
    const int result = sqlite3_step(m_pStatement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result != SQLITE_DONE) {
        m_bFailed = true;
        m_db.SetLastError(sqlite3_errmsg(m_db.GetHandle()));
    }
    return false;
}

bool CSqliteStatement::Run() {
    while (Step()) {
    }
    return !m_bFailed;
}

std::int64_t CSqliteStatement::GetInt(int column) const {
    return sqlite3_column_int64(m_pStatement, column);
}

std::string CSqliteStatement::GetText(int column) const {
    const unsigned char* text = sqlite3_column_text(m_pStatement, column);
    if (text == nullptr) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_pStatement, column)));
}

CSqliteTransaction::CSqliteTransaction(CSqliteDatabase& db) : m_db(db) {
    // IMMEDIATE takes the write lock at once, so two writers never deadlock on an upgrade.
    m_bActive = m_db.Execute("BEGIN IMMEDIATE");
}

CSqliteTransaction::~CSqliteTransaction() {
    if (m_bActive) {
        const std::string error = m_db.GetLastError();
        m_db.Execute("ROLLBACK");
        m_db.SetLastError(error);
    }
}

bool CSqliteTransaction::Commit() {
    if (!m_bActive) {
        return false;
    }
    m_bActive = false;
    if (!m_db.Execute("COMMIT")) {
        // A failed COMMIT (a full disk) has mostly rolled back already: the ROLLBACK's own
        // "no transaction is active" must not hide why.
        const std::string error = m_db.GetLastError();
        m_db.Execute("ROLLBACK");
        m_db.SetLastError(error);
        return false;
    }
    return true;
}

}  // namespace atsms::smsd
