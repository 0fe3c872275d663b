#include "atsmsd/Postgres.h"

#include <gtest/gtest.h>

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
    // The statement on the ended connection fails; the next one runs on a new connection.
    db.Query("SELECT 1");
    const CPgResult rows = db.Query("SELECT pg_backend_pid()");
    ASSERT_TRUE(rows.Ok()) << db.GetLastError();
    EXPECT_NE(rows.GetInt(0, 0), pid);
}

TEST(Postgres, AServerThatIsNotThereIsAnError) {
    CPgConnection db;
    EXPECT_FALSE(db.Open("postgresql://nobody@127.0.0.1:1/none?connect_timeout=2"));
    EXPECT_FALSE(db.GetLastError().empty());
    EXPECT_FALSE(db.Query("SELECT 1").Ok());
}

}  // namespace
}  // namespace atsms::smsd
