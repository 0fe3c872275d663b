#include "atsmsd/Postgres.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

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

TEST(Postgres, AServerThatIsNotThereIsAnError) {
    CPgConnection db;
    EXPECT_FALSE(db.Open("postgresql://nobody@127.0.0.1:1/none?connect_timeout=2"));
    EXPECT_FALSE(db.GetLastError().empty());
    EXPECT_FALSE(db.Query("SELECT 1").Ok());
}

}  // namespace
}  // namespace atsms::smsd
