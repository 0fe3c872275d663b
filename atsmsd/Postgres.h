// A thin owner of a PostgreSQL connection (libpq) and of the results of its statements.
// Parameters and columns travel as text; a connection that broke is opened again before
// the next statement. A statement with parameters is prepared once per connection (a named
// statement of the session) and run by its name after that, which spares the server its
// parsing and planning at every use. A BEGIN waits for the transaction's first statement and
// goes to the server in the same round trip (libpq's pipeline mode); so do statements whose
// rows nobody reads (QueryDeferred), which go with the transaction's next statement or COMMIT.
#ifndef ATSMS_SMSD_POSTGRES_H
#define ATSMS_SMSD_POSTGRES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace atsms::smsd {

// The rows of one statement, or its failure.
class CPgResult {
public:
    CPgResult() = default;
    explicit CPgResult(pg_result* result);
    ~CPgResult();
    CPgResult(CPgResult&& other) noexcept;
    CPgResult& operator=(CPgResult&& other) noexcept;
    CPgResult(const CPgResult&) = delete;
    CPgResult& operator=(const CPgResult&) = delete;

    bool Ok() const;
    int Rows() const;
    int Columns() const;
    // The rows a statement changed (UPDATE, INSERT, DELETE).
    int Changed() const;
    bool IsNull(int row, int column) const;
    std::string GetText(int row, int column) const;
    std::int64_t GetInt(int row, int column) const;
    // The SQLSTATE of a failure ("23505"), empty when there is none.
    std::string GetErrorCode() const;
    // The failure's message as the server or libpq wrote it, empty when there is none.
    std::string GetErrorMessage() const;

private:
    pg_result* m_pResult = nullptr;
};

class CPgConnection {
public:
    CPgConnection() = default;
    ~CPgConnection();
    CPgConnection(const CPgConnection&) = delete;
    CPgConnection& operator=(const CPgConnection&) = delete;

    // url as libpq takes it: "postgresql://user@host:port/database?...".
    bool Open(const std::string& url);
    // One statement with $1, $2, ... filled from params; a failure leaves its text in
    // GetLastError().
    CPgResult Query(const char* sql, const std::vector<std::string>& params = {});
    // A statement whose rows are not read: inside a transaction it is held and sent with the
    // next statement, or the COMMIT, in one round trip; outside one it runs at once. True
    // when it is held or ran. A held statement that fails fails the exchange that carried it
    // (with its own error text), which leaves the transaction aborted; a COMMIT that carried
    // it commits nothing and ends the transaction. A ROLLBACK drops what is held.
    bool QueryDeferred(const char* sql, const std::vector<std::string>& params = {});
    // Statements held at most: the next one goes with what is held.
    static constexpr std::size_t kMaxHeld = 64;
    // The statements prepared on this session.
    std::size_t GetPreparedCount() const { return m_prepared.size(); }
    // Texts beyond this many are sent whole at each use: the service's statements are far
    // fewer, so only text built from values would come this far.
    static constexpr std::size_t kMaxPrepared = 256;
    // Statements without parameters or rows. A BEGIN outside a transaction is held and sent
    // with the next statement, whose result then tells whether it failed; a COMMIT or
    // ROLLBACK while it is held sends nothing. When the connection broke inside a
    // transaction, or the held BEGIN failed, the statements that follow fail until the
    // transaction's COMMIT (which fails) or ROLLBACK: they would otherwise run outside any
    // transaction.
    bool Execute(const char* sql);
    const std::string& GetLastError() const { return m_strError; }
    // The connection's socket, to wait on for notifications (LISTEN); -1 when not open.
    int GetSocket() const;
    // Reads what the server sent and takes the notifications that came: their count, or -1
    // when the connection broke.
    int TakeNotifications();
    void SetLastError(const std::string& error) { m_strError = error; }
    // Called in a session opened again after a break, before the statement that found it
    // broken: what a session holds (its locks, its settings) is taken again there.
    void SetOnReconnect(std::function<void()> onReconnect) {
        m_onReconnect = std::move(onReconnect);
    }
    // The protocol's messages, as libpq writes them, go to file (nullptr: no more); for
    // seeing what a session sends.
    void SetTrace(std::FILE* file);

private:
    bool EnsureOpen();
    // Runs sql by its prepared statement, prepared now when it is new (and once more when
    // again allows and the session lost it).
    CPgResult RunPrepared(const char* sql, const std::vector<const char*>& values,
                          bool again = true);
    // Sends the held BEGIN and statements, then sql (nullptr: none) as RunPrepared does, or
    // whole (prepare false), in one pipeline: the result of the first that failed, else sql's
    // (else the last held one's).
    CPgResult RunPipeline(const char* sql, const std::vector<const char*>& values, bool prepare);
    bool EndTransaction(const char* sql, bool commit);
    // Fails (with the reason) while a transaction lost with its connection has not ended.
    bool RefusedAfterLoss();
    // Whether the session is inside a transaction, from the status after an exchange.
    void NoteTransaction(bool ended);
    // After an exchange that carried the held BEGIN failed with error.
    void NoteBeginFailed(const std::string& error);
    void TakeError(const CPgResult& result);

    struct Prepared {
        std::string name;
        int params = 0;
    };
    std::function<void()> m_onReconnect;
    pg_conn* m_pConn = nullptr;
    std::string m_strError;
    std::unordered_map<std::string, Prepared> m_prepared;
    int m_nPrepared = 0;
    // The BEGIN not sent yet, empty when there is none.
    std::string m_strBegin;
    // The deferred statements not sent yet, in their order.
    struct Held {
        std::string sql;
        std::vector<std::string> params;
    };
    std::vector<Held> m_held;
    // Whether the session was inside a transaction at its last exchange.
    bool m_bInTransaction = false;
    // Why the caller's transaction is not the session's (its connection broke, its BEGIN
    // failed) until it ends, empty when it is.
    std::string m_strLost;
    // Whether the session must be opened again although libpq sees it open (its pipeline
    // could not be left).
    bool m_bBroken = false;
};

// A transaction that rolls back unless committed.
class CPgTransaction {
public:
    explicit CPgTransaction(CPgConnection& connection);
    ~CPgTransaction();
    CPgTransaction(const CPgTransaction&) = delete;
    CPgTransaction& operator=(const CPgTransaction&) = delete;
    bool IsActive() const { return m_bActive; }
    bool Commit();

private:
    CPgConnection& m_connection;
    bool m_bActive = false;
};

}  // namespace atsms::smsd

#endif
