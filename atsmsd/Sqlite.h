// A thin owner of an SQLite connection and its prepared statements. A statement is prepared
// once per connection and kept for the next use of the same text (reset, its parameters
// cleared), since preparing costs more than running most of the service's statements.
#ifndef ATSMS_SMSD_SQLITE_H
#define ATSMS_SMSD_SQLITE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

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
    // Finalizes the kept statements and closes the connection (every CSqliteStatement of it
    // must have ended); false when SQLite still held a statement.
    bool Close();
    // Runs statements whose rows are not needed; one statement is kept prepared.
    bool Execute(const std::string& sql);
    std::int64_t GetLastInsertId() const;
    int GetChanges() const;
    const std::string& GetLastError() const { return m_strError; }
    void SetLastError(const std::string& error) { m_strError = error; }
    sqlite3* GetHandle() const { return m_pDb; }
    // The statements kept prepared.
    std::size_t GetKeptCount() const { return m_kept.size(); }

    // Texts beyond this many are prepared for each use: the service's statements are far
    // fewer, so only text built from values would come this far.
    static constexpr std::size_t kMaxKept = 256;

private:
    friend class CSqliteStatement;
    struct Kept {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    // The statement for sql: the kept one (kept then says which), else one prepared now, kept
    // when it is the text's only statement, there is room, and no use of the text is
    // running. False when it does not prepare; statement is nullptr for a text without any,
    // and more is set when statements follow the first.
    bool Acquire(const char* sql, sqlite3_stmt*& statement, Kept*& kept, bool& more);
    // Ends a use: a kept statement is reset for the next one, another finalized.
    static void Release(sqlite3_stmt* statement, Kept* kept);

    sqlite3* m_pDb = nullptr;
    std::string m_strError;
    std::unordered_map<std::string, Kept> m_kept;
};

// One use of a prepared statement; parameters bound from 1, columns read from 0. Two uses of
// one text at once (a statement run while another of the same text is stepped) are two
// statements.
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
    friend class CSqliteDatabase;

    CSqliteDatabase& m_db;
    CSqliteDatabase::Kept* m_pKept = nullptr;
    sqlite3_stmt* m_pStatement = nullptr;
    bool m_bFailed = false;
    // More statements follow the first in the text.
    bool m_bMore = false;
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
