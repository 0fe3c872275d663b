// A thin owner of an SQLite connection and its prepared statements.
#ifndef ATSMS_SMSD_SQLITE_H
#define ATSMS_SMSD_SQLITE_H

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace atsms::smsd {

class CSqliteStatement;

class CSqliteDatabase {
public:
    CSqliteDatabase() = default;
    ~CSqliteDatabase();
    CSqliteDatabase(const CSqliteDatabase&) = delete;
    CSqliteDatabase& operator=(const CSqliteDatabase&) = delete;

    // Opens (creating) the file; ":memory:" for a database in memory.
    bool Open(const std::string& path);
    // Runs statements that return no rows.
    bool Execute(const std::string& sql);
    std::int64_t GetLastInsertId() const;
    int GetChanges() const;
    const std::string& GetLastError() const { return m_strError; }
    void SetLastError(const std::string& error) { m_strError = error; }
    sqlite3* GetHandle() const { return m_pDb; }

private:
    sqlite3* m_pDb = nullptr;
    std::string m_strError;
};

// One prepared statement; parameters bound from 1, columns read from 0.
class CSqliteStatement {
public:
    CSqliteStatement(CSqliteDatabase& db, const char* sql);
    ~CSqliteStatement();
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;

    bool IsValid() const { return m_pStatement != nullptr; }
    void Bind(int index, std::int64_t value);
    void Bind(int index, const std::string& value);
    // The index of a named parameter ("$1"), 0 when the statement has none of that name.
    int ParameterIndex(const std::string& name) const;
    // One step: true with a row, false when done or failed (Failed() tells which).
    bool Step();
    // Runs the statement to its end; false on a failure.
    bool Run();
    bool Failed() const { return m_bFailed; }
    std::int64_t GetInt(int column) const;
    std::string GetText(int column) const;
    int ColumnCount() const;
    bool IsNull(int column) const;

private:
    CSqliteDatabase& m_db;
    sqlite3_stmt* m_pStatement = nullptr;
    bool m_bFailed = false;
};

// A transaction that rolls back unless committed.
class CSqliteTransaction {
public:
    explicit CSqliteTransaction(CSqliteDatabase& db);
    ~CSqliteTransaction();
    CSqliteTransaction(const CSqliteTransaction&) = delete;
    CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;
    bool IsActive() const { return m_bActive; }
    bool Commit();

private:
    CSqliteDatabase& m_db;
    bool m_bActive = false;
};

}  // namespace atsms::smsd

#endif
