#include "atsmsd/Postgres.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "PostgresDatabase.h"

namespace atsms::smsd {
namespace {

TEST(Postgres, ParametersAndColumnsTravelAsText) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    CPgConnection db;
    ASSERT_TRUE(db.Open(database.Url())) << db.GetLastError();
    const CPgResult rows =
        db.Query("SELECT $1::text, $2::bigint * 2, $3::boolean, NULL::text, $4::text",
                 {"Grüße 😀", "4611686018427387903", "true", "it's \"quoted\""});
    ASSERT_TRUE(rows.Ok()) << db.GetLastError();
    ASSERT_EQ(rows.Rows(), 1);
    EXPECT_EQ(rows.GetText(0, 0), "Grüße 😀");
    EXPECT_EQ(rows.GetInt(0, 1), 9223372036854775806LL);
    EXPECT_EQ(rows.GetInt(0, 2), 1);
    EXPECT_TRUE(rows.IsNull(0, 3));
    EXPECT_EQ(rows.GetText(0, 3), "");
    EXPECT_EQ(rows.GetText(0, 4), "it's \"quoted\"");
}

TEST(Postgres, ChangedRowsFailuresAndTransactions) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    CPgConnection db;
    ASSERT_TRUE(db.Open(database.Url())) << db.GetLastError();
    ASSERT_TRUE(db.Execute("CREATE TABLE t(n INTEGER PRIMARY KEY)"));
    EXPECT_EQ(db.Query("INSERT INTO t VALUES (1), (2), (3)").Changed(), 3);
    EXPECT_EQ(db.Query("UPDATE t SET n = n + 10 WHERE n > $1", {"1"}).Changed(), 2);

    const CPgResult duplicate = db.Query("INSERT INTO t VALUES (1)");
    EXPECT_FALSE(duplicate.Ok());
    EXPECT_NE(db.GetLastError().find("duplicate key"), std::string::npos) << db.GetLastError();
    EXPECT_EQ(duplicate.Rows(), 0);

    {
        CPgTransaction transaction(db);
        ASSERT_TRUE(transaction.IsActive());
        ASSERT_TRUE(db.Query("DELETE FROM t").Ok());
    }  // rolled back
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM t").GetInt(0, 0), 3);
    {
        CPgTransaction transaction(db);
        ASSERT_TRUE(db.Query("DELETE FROM t WHERE n = 1").Ok());
        ASSERT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM t").GetInt(0, 0), 2);
}

TEST(Postgres, AConnectionTheServerEndedIsOpenedAgain) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    CPgConnection db;
    CPgConnection other;
    ASSERT_TRUE(db.Open(database.Url()) && other.Open(database.Url()));
    const std::int64_t pid = db.Query("SELECT pg_backend_pid()").GetInt(0, 0);
    ASSERT_TRUE(other.Query("SELECT pg_terminate_backend($1)", {std::to_string(pid)}).Ok());
    // The statement on the ended connection fails; the next one runs on a new connection, its
    // statement prepared there again.
    db.Query("SELECT 1");
    const CPgResult rows = db.Query("SELECT pg_backend_pid()");
    ASSERT_TRUE(rows.Ok()) << db.GetLastError();
    EXPECT_NE(rows.GetInt(0, 0), pid);
}

TEST(Postgres, AfterAReconnectTheStatementsArePreparedOnTheNewSession) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    CPgConnection db;
    CPgConnection other;
    ASSERT_TRUE(db.Open(database.Url()) && other.Open(database.Url()));
    const char* sql = "SELECT pg_backend_pid() + $1::int";
    const std::int64_t pid = db.Query(sql, {"0"}).GetInt(0, 0);
    ASSERT_TRUE(other.Query("SELECT pg_terminate_backend($1)", {std::to_string(pid)}).Ok());
    db.Query("SELECT 1");
    // Inside a transaction, where a statement missing from the session would abort it.
    CPgTransaction transaction(db);
    ASSERT_TRUE(transaction.IsActive()) << db.GetLastError();
    const CPgResult rows = db.Query(sql, {"0"});
    ASSERT_TRUE(rows.Ok()) << db.GetLastError();
    EXPECT_NE(rows.GetInt(0, 0), pid);
    EXPECT_TRUE(transaction.Commit());
}

// The rows of pg_prepared_statements (this session's) whose text is sql.
std::int64_t PreparedAs(CPgConnection& db, const char* sql) {
    return db.Query("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement = $1", {sql})
        .GetInt(0, 0);
}

TEST(Postgres, AStatementIsPreparedOnceAndRunsAgainAfterItFailed) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    CPgConnection db;
    ASSERT_TRUE(db.Open(database.Url())) << db.GetLastError();
    ASSERT_TRUE(db.Execute("CREATE TABLE t(n INTEGER PRIMARY KEY)"));
    const char* insert = "INSERT INTO t VALUES ($1) RETURNING n * 2";
    for (const auto& [n, ok] :
         {std::pair{"1", true}, std::pair{"1", false}, std::pair{"7", true}}) {
        const CPgResult rows = db.Query(insert, {n});
        EXPECT_EQ(rows.Ok(), ok) << n;
        if (ok) {
            EXPECT_EQ(rows.GetInt(0, 0), 2 * std::atoi(n));
        } else {
            EXPECT_EQ(rows.GetErrorCode(), "23505");
            EXPECT_NE(db.GetLastError().find("duplicate key"), std::string::npos);
        }
    }
    EXPECT_EQ(PreparedAs(db, insert), 1);
    EXPECT_EQ(db.GetPreparedCount(), 2U);
    // The same text with another count of parameters is its own statement, sent whole.
    EXPECT_EQ(db.Query("SELECT $1::int", {"5"}).GetInt(0, 0), 5);
    EXPECT_FALSE(db.Query("SELECT $1::int", {"5", "6"}).Ok());
    EXPECT_EQ(db.Query("SELECT $1::int", {"6"}).GetInt(0, 0), 6);
}

TEST(Postgres, AStatementTheSessionLostIsPreparedAgain) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    CPgConnection db;
    ASSERT_TRUE(db.Open(database.Url())) << db.GetLastError();
    const char* sql = "SELECT $1::int + 1";
    ASSERT_EQ(db.Query(sql, {"1"}).GetInt(0, 0), 2);
    // Outside a transaction at once.
    ASSERT_TRUE(db.Execute("DEALLOCATE ALL"));
    const CPgResult again = db.Query(sql, {"2"});
    ASSERT_TRUE(again.Ok()) << db.GetLastError();
    EXPECT_EQ(again.GetInt(0, 0), 3);
    // Inside one, the failure aborted it: at the next use.
    {
        CPgTransaction transaction(db);
        ASSERT_TRUE(db.Execute("DEALLOCATE ALL"));
        EXPECT_FALSE(db.Query(sql, {"3"}).Ok());
    }
    EXPECT_EQ(db.Query(sql, {"4"}).GetInt(0, 0), 5);
    // A table's columns changed under a statement that returns them all.
    ASSERT_TRUE(db.Execute("CREATE TABLE u(n INTEGER); INSERT INTO u VALUES (1)"));
    const char* all = "SELECT * FROM u WHERE n = $1";
    ASSERT_EQ(db.Query(all, {"1"}).Columns(), 1);
    ASSERT_TRUE(db.Execute("ALTER TABLE u ADD COLUMN s TEXT"));
    const CPgResult wider = db.Query(all, {"1"});
    ASSERT_TRUE(wider.Ok()) << db.GetLastError();
    EXPECT_EQ(wider.Columns(), 2);
}

// The exchanges that a trace holds: each ends with the server ready for the next query.
int RoundTrips(std::FILE* trace) {
    std::fflush(trace);
    std::rewind(trace);
    int count = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, trace) != nullptr) {
        count += std::string(line).find("\tReadyForQuery\t") != std::string::npos ? 1 : 0;
    }
    return count;
}

// A step of a transaction: a statement (Execute without parameters, Query with them, or
// QueryDeferred), or "end" for the session's backend ended by another connection.
struct Step {
    const char* sql;
    std::vector<std::string> params;
    // Empty when it succeeds, else a part of the failure's text ("?" for any).
    const char* failure = "";
    bool execute = false;
    bool deferred = false;
    // The first row's first column that a Query returns, when not nullptr.
    const char* first = nullptr;
};

Step Exec(const char* sql, const char* failure = "") {
    return Step{sql, {}, failure, true};
}

Step Insert(int n, const char* failure = "") {
    return Step{"INSERT INTO t VALUES ($1)", {std::to_string(n)}, failure, false};
}

Step Defer(int n, const char* failure = "") {
    return Step{"INSERT INTO t VALUES ($1)", {std::to_string(n)}, failure, false, true};
}

// A transaction's steps, the rows of t after them, and the round trips they took.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> rows;
    // Of the steps (a statement new to the session outside a transaction is prepared in a
    // round trip of its own); -1 where the session is opened again among them.
    int roundTrips;
};

const Step kEnd{"end", {}, "", true};
const char* const kRefused = "statements are refused until the transaction ends";

// Each case on a session of its own, traced, with a reconnect hook that takes a setting again.
void RunCases(const test::PostgresDatabase& database, const std::vector<Case>& cases) {
    CPgConnection other;
    ASSERT_TRUE(other.Open(database.Url())) << other.GetLastError();
    ASSERT_TRUE(other.Execute("CREATE TABLE t(n INTEGER PRIMARY KEY)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(other.Execute("DELETE FROM t"));
        CPgConnection db;
        ASSERT_TRUE(db.Open(database.Url())) << db.GetLastError();
        // What a session holds is taken again on the new one, outside the transaction.
        int reconnects = 0;
        db.SetOnReconnect([&db, &reconnects] {
            ++reconnects;
            EXPECT_TRUE(db.Query("SELECT set_config('atsms.again', $1, false)", {"yes"}).Ok())
                << db.GetLastError();
        });
        const std::string pid = db.Query("SELECT pg_backend_pid()").GetText(0, 0);
        std::FILE* trace = std::tmpfile();
        ASSERT_NE(trace, nullptr);
        db.SetTrace(trace);
        int ended = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + ": " + step.sql);
            if (std::string(step.sql) == "end") {
                ASSERT_TRUE(other.Query("SELECT pg_terminate_backend($1, 10000)", {pid}).Ok())
                    << other.GetLastError();
                ++ended;
                continue;
            }
            bool ok = false;
            if (step.execute) {
                ok = db.Execute(step.sql);
            } else if (step.deferred) {
                ok = db.QueryDeferred(step.sql, step.params);
            } else {
                const CPgResult result = db.Query(step.sql, step.params);
                ok = result.Ok();
                if (ok && step.first != nullptr) {
                    EXPECT_EQ(result.GetText(0, 0), step.first);
                }
            }
            if (*step.failure == '\0') {
                EXPECT_TRUE(ok) << db.GetLastError();
            } else {
                EXPECT_FALSE(ok);
                if (*step.failure != '?') {
                    EXPECT_NE(db.GetLastError().find(step.failure), std::string::npos)
                        << db.GetLastError();
                } else {
                    EXPECT_FALSE(db.GetLastError().empty());
                }
            }
        }
        db.SetTrace(nullptr);
        if (c.roundTrips >= 0) {
            EXPECT_EQ(RoundTrips(trace), c.roundTrips);
        }
        std::fclose(trace);
        EXPECT_EQ(reconnects, ended);
        // The session knows the statements it prepared, and only those.
        const CPgResult prepared = db.Query("SELECT COUNT(*) FROM pg_prepared_statements");
        EXPECT_EQ(prepared.GetInt(0, 0), static_cast<std::int64_t>(db.GetPreparedCount()));
        EXPECT_EQ(db.Query("SELECT current_setting('atsms.again', true)").GetText(0, 0),
                  ended > 0 ? "yes" : "");
        const CPgResult rows = other.Query("SELECT n FROM t ORDER BY n");
        std::vector<int> found;
        for (int row = 0; row < rows.Rows(); ++row) {
            found.push_back(static_cast<int>(rows.GetInt(row, 0)));
        }
        EXPECT_EQ(found, c.rows);
    }
}

TEST(Postgres, ABeginGoesWithTheTransactionsFirstStatement) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    const Step& end = kEnd;
    const char* refused = kRefused;
    const std::vector<Case> cases = {
        {"a statement then COMMIT", {Exec("BEGIN"), Insert(1), Exec("COMMIT")}, {1}, 2},
        {"a statement then ROLLBACK", {Exec("BEGIN"), Insert(1), Exec("ROLLBACK")}, {}, 2},
        {"BEGIN then COMMIT or ROLLBACK alone",
         {Exec("BEGIN"), Exec("COMMIT"), Exec("BEGIN"), Exec("ROLLBACK")},
         {},
         0},
        {"a known statement, one sent whole and several statements after the BEGIN",
         {Step{"INSERT INTO t SELECT $1::int + 100", {"1"}}, Exec("BEGIN"),
          Step{"INSERT INTO t SELECT $1::int + 100", {"2", "3"}, "bind message supplies 2"},
          Exec("ROLLBACK"), Exec("BEGIN"), Step{"INSERT INTO t SELECT $1::int + 100", {"2"}},
          Exec("INSERT INTO t VALUES (3); INSERT INTO t VALUES (4)"), Exec("COMMIT")},
         {3, 4, 101, 102},
         7},
        {"a failing statement aborts the transaction until ROLLBACK",
         {Exec("BEGIN"), Insert(1), Insert(1, "duplicate key"), Insert(2, "is aborted"),
          Exec("ROLLBACK"), Insert(3)},
         {3},
         5},
        {"a statement that cannot be prepared after the BEGIN",
         {Exec("BEGIN"), Step{"INSERT INTO nowhere VALUES ($1)", {"1"}, "does not exist"},
          Insert(2, "is aborted"), Exec("ROLLBACK"), Insert(3)},
         {3},
         5},
        {"a BEGIN that fails fails its statement and those until the transaction ends",
         {Exec("BEGIN ISOLATION LEVEL SOMETIMES"), Insert(1, "syntax error"), Insert(2, refused),
          Exec("COMMIT", "did not begin"), Insert(3)},
         {3},
         3},
        {"a BEGIN inside a transaction is sent",
         {Exec("BEGIN"), Insert(1), Exec("BEGIN"), Exec("COMMIT")},
         {1},
         3},
        {"the connection ended while the BEGIN was held",
         {Exec("BEGIN"), end, Insert(1, "?"), Insert(2, refused), Exec("COMMIT", "broke"),
          Insert(3)},
         {3},
         -1},
        {"the connection ended inside the transaction",
         {Exec("BEGIN"), Insert(1), end, Insert(2, "?"), Insert(3, refused),
          Exec("INSERT INTO t VALUES (4)", refused), Exec("COMMIT", "nothing was committed"),
          Insert(5)},
         {5},
         -1},
        {"ROLLBACK after the connection ended",
         {Exec("BEGIN"), Insert(1), end, Insert(2, "?"), Exec("ROLLBACK"), Insert(3)},
         {3},
         -1},
    };
    RunCases(database, cases);
}

TEST(Postgres, ADeferredStatementGoesWithTheNextOneAndItsFailureIsNeverLost) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    const Step count1{"SELECT COUNT(*) FROM t WHERE n = $1", {"1"}, "", false, false, "1"};
    const char* several = "INSERT INTO t VALUES (3); INSERT INTO t VALUES (4)";
    const std::vector<Case> cases = {
        {"deferred statements go with the COMMIT",
         {Exec("BEGIN"), Insert(1), Defer(2), Defer(3), Exec("COMMIT")},
         {1, 2, 3},
         2},
        {"a transaction of deferred statements new to the session, prepared once",
         {Exec("BEGIN"), Defer(1), Defer(2), Exec("COMMIT")},
         {1, 2},
         1},
        {"a statement after a deferred one sees its row",
         {Exec("BEGIN"), Defer(1), count1, Exec("COMMIT")},
         {1},
         2},
        {"a deferred statement that fails fails the COMMIT, which commits nothing",
         {Exec("BEGIN"), Insert(1), Defer(2), Defer(1), Defer(3), Exec("COMMIT", "duplicate key"),
          Exec("ROLLBACK"), Insert(4)},
         {4},
         5},
        {"after such a COMMIT the session is outside any transaction",
         {Exec("BEGIN"), Defer(1), Defer(1), Exec("COMMIT", "duplicate key"), Insert(5)},
         {5},
         3},
        {"a deferred statement that fails fails the next statement",
         {Exec("BEGIN"), Insert(1), Defer(1), Insert(2, "duplicate key"), Insert(3, "is aborted"),
          Exec("ROLLBACK"), Insert(4)},
         {4},
         5},
        {"what is held goes before a text of several statements",
         {Exec("BEGIN"), Insert(1), Defer(2), Exec(several), Exec("COMMIT")},
         {1, 2, 3, 4},
         4},
        {"and fails it where it failed",
         {Exec("BEGIN"), Insert(1), Defer(1), Exec(several, "duplicate key"), Exec("ROLLBACK")},
         {},
         3},
        {"ROLLBACK drops what is held",
         {Exec("BEGIN"), Insert(1), Defer(2), Exec("ROLLBACK"), Exec("BEGIN"), Defer(3),
          Exec("ROLLBACK")},
         {},
         2},
        {"outside a transaction a deferred statement runs at once",
         {Defer(1), Defer(1, "duplicate key")},
         {1},
         3},
        {"the connection ended with a deferred statement held",
         {Exec("BEGIN"), Insert(1), Defer(2), kEnd, Exec("COMMIT", "?"), Insert(3)},
         {3},
         -1},
        {"the connection ended before the statement after a deferred one",
         {Exec("BEGIN"), Insert(1), Defer(2), kEnd, Insert(3, "?"), Defer(4, kRefused),
          Exec("COMMIT", "nothing was committed"), Insert(5)},
         {5},
         -1},
        {"the connection ended while the BEGIN and a deferred statement were held",
         {Exec("BEGIN"), kEnd, Defer(1), Exec("COMMIT", "?"), Insert(2)},
         {2},
         -1},
        {"a transaction not sent yet goes whole to the session opened again",
         {kEnd, Insert(1, "?"), Exec("BEGIN"), Defer(2), Exec("COMMIT")},
         {2},
         -1},
    };
    RunCases(database, cases);
}

TEST(Postgres, AServerThatIsNotThereIsAnError) {
    CPgConnection db;
    EXPECT_FALSE(db.Open("postgresql://nobody@127.0.0.1:1/none?connect_timeout=2"));
    EXPECT_FALSE(db.GetLastError().empty());
    EXPECT_FALSE(db.Query("SELECT 1").Ok());
}

}  // namespace
}  // namespace atsms::smsd
