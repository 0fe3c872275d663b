#include "atsmsd/Sqlite.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

namespace atsms::smsd {
namespace {

class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_db.Open(":memory:"));
        ASSERT_TRUE(m_db.Execute("CREATE TABLE t(n INTEGER, s TEXT)"));
    }

    std::int64_t Count() {
        CSqliteStatement count(m_db, "SELECT COUNT(*) FROM t");
        EXPECT_TRUE(count.Step());
        return count.GetInt(0);
    }

    CSqliteDatabase m_db;
};

TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted) {
    {
        CSqliteTransaction transaction(m_db);
        ASSERT_TRUE(transaction.IsActive());
        ASSERT_TRUE(m_db.Execute("INSERT INTO t VALUES(1, 'a')"));
    }
    EXPECT_EQ(Count(), 0);
    {
        CSqliteTransaction transaction(m_db);
        ASSERT_TRUE(m_db.Execute("INSERT INTO t VALUES(1, 'a')"));
        ASSERT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(Count(), 1);
}

TEST_F(SqliteTest, BoundTextKeepsEveryByte) {
    const std::string text("a\0b'\"; DROP TABLE t", 19);
    CSqliteStatement insert(m_db, "INSERT INTO t VALUES(?, ?)");
    insert.Bind(1, std::int64_t{-5});
    insert.Bind(2, text);
    ASSERT_TRUE(insert.Run());
    CSqliteStatement select(m_db, "SELECT n, s FROM t");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.GetInt(0), -5);
    EXPECT_EQ(select.GetText(1), text);
    EXPECT_FALSE(select.Step());
    EXPECT_FALSE(select.Failed());
}

TEST_F(SqliteTest, ErrorsAreReported) {
    EXPECT_FALSE(m_db.Execute("INSERT INTO nowhere VALUES(1)"));
    EXPECT_NE(m_db.GetLastError().find("nowhere"), std::string::npos);
    CSqliteStatement bad(m_db, "SELEC 1");
    EXPECT_FALSE(bad.IsValid());
    EXPECT_FALSE(bad.Step());
    EXPECT_TRUE(bad.Failed());
}

TEST_F(SqliteTest, AStatementIsPreparedOnceAndStartsFreshAtEachUse) {
    const std::size_t before = m_db.GetKeptCount();
    for (int i = 0; i < 3; ++i) {
        CSqliteStatement insert(m_db, "INSERT INTO t VALUES(?, ?)");
        insert.Bind(1, std::int64_t{i});
        // Only the first use binds the text: the later ones must not find it still bound.
        if (i == 0) {
            insert.Bind(2, std::string("first"));
        }
        ASSERT_TRUE(insert.Run()) << m_db.GetLastError();
    }
    EXPECT_EQ(m_db.GetKeptCount(), before + 1);
    CSqliteStatement select(m_db, "SELECT n, s IS NULL FROM t ORDER BY n");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(select.Step());
        EXPECT_EQ(select.GetInt(0), i);
        EXPECT_EQ(select.GetInt(1), i == 0 ? 0 : 1) << "row " << i;
    }
    EXPECT_FALSE(select.Step());
}

TEST_F(SqliteTest, AStatementLeftPartWayStartsAgainAtItsNextUse) {
    ASSERT_TRUE(m_db.Execute("INSERT INTO t VALUES(1, 'a'), (2, 'b')"));
    for (int i = 0; i < 2; ++i) {
        CSqliteStatement select(m_db, "SELECT n FROM t ORDER BY n");
        ASSERT_TRUE(select.Step());
        EXPECT_EQ(select.GetInt(0), 1);
    }
    // Left part-way, it would hold a read of the old state; the write is seen.
    ASSERT_TRUE(m_db.Execute("DELETE FROM t WHERE n = 1"));
    CSqliteStatement select(m_db, "SELECT n FROM t ORDER BY n");
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.GetInt(0), 2);
}

TEST_F(SqliteTest, TheSameTextInTwoUsesAtOnceIsTwoStatements) {
    ASSERT_TRUE(m_db.Execute("INSERT INTO t VALUES(1, 'a'), (2, 'b')"));
    const char* sql = "SELECT n FROM t WHERE n >= ? ORDER BY n";
    CSqliteStatement outer(m_db, sql);
    outer.Bind(1, std::int64_t{1});
    ASSERT_TRUE(outer.Step());
    {
        CSqliteStatement inner(m_db, sql);
        inner.Bind(1, std::int64_t{2});
        ASSERT_TRUE(inner.Step());
        EXPECT_EQ(inner.GetInt(0), 2);
    }
    EXPECT_EQ(outer.GetInt(0), 1);
    ASSERT_TRUE(outer.Step());
    EXPECT_EQ(outer.GetInt(0), 2);
    EXPECT_FALSE(outer.Step());
    EXPECT_FALSE(outer.Failed());
}

TEST_F(SqliteTest, AKeptStatementWorksAfterItFailedAndAfterTheSchemaChanged) {
    ASSERT_TRUE(m_db.Execute("CREATE TABLE u(n INTEGER PRIMARY KEY)"));
    const char* insert = "INSERT INTO u VALUES(?)";
    for (const auto& [n, ok] : {std::pair{1, true}, std::pair{1, false}, std::pair{2, true}}) {
        CSqliteStatement statement(m_db, insert);
        statement.Bind(1, std::int64_t{n});
        EXPECT_EQ(statement.Run(), ok) << n;
        if (!ok) {
            EXPECT_NE(m_db.GetLastError().find("UNIQUE"), std::string::npos) << m_db.GetLastError();
        }
    }
    const auto columns = [this] {
        CSqliteStatement select(m_db, "SELECT * FROM u");
        EXPECT_TRUE(select.Step());
        return select.ColumnCount();
    };
    EXPECT_EQ(columns(), 1);
    ASSERT_TRUE(m_db.Execute("ALTER TABLE u ADD COLUMN s TEXT"));
    EXPECT_EQ(columns(), 2);
}

TEST_F(SqliteTest, ExecuteRunsEveryStatementOfAText) {
    ASSERT_TRUE(m_db.Execute("INSERT INTO t VALUES(1, 'a'); INSERT INTO t VALUES(2, 'b');"));
    EXPECT_EQ(Count(), 2);
    // The same text again is not a kept statement that would run only its first part.
    ASSERT_TRUE(m_db.Execute("INSERT INTO t VALUES(1, 'a'); INSERT INTO t VALUES(2, 'b');"));
    EXPECT_EQ(Count(), 4);
    EXPECT_TRUE(m_db.Execute(" ; "));
    EXPECT_FALSE(m_db.Execute("INSERT INTO t VALUES(3, 'c'); INSERT INTO nowhere VALUES(1)"));
    EXPECT_NE(m_db.GetLastError().find("nowhere"), std::string::npos);
}

TEST_F(SqliteTest, TextsBeyondTheKeptOnesArePreparedForEachUse) {
    for (std::size_t i = 0; i < CSqliteDatabase::kMaxKept + 10; ++i) {
        CSqliteStatement select(m_db, ("SELECT " + std::to_string(i)).c_str());
        ASSERT_TRUE(select.Step());
        EXPECT_EQ(select.GetInt(0), static_cast<std::int64_t>(i));
    }
    EXPECT_EQ(m_db.GetKeptCount(), CSqliteDatabase::kMaxKept);
}

TEST_F(SqliteTest, CloseFinalizesTheKeptStatements) {
    {
        CSqliteStatement select(m_db, "SELECT n FROM t");
        select.Step();
    }
    ASSERT_GT(m_db.GetKeptCount(), 0U);
    // sqlite3_close refuses a connection with statements left.
    EXPECT_TRUE(m_db.Close());
    EXPECT_EQ(m_db.GetKeptCount(), 0U);
    EXPECT_EQ(m_db.GetHandle(), nullptr);
    ASSERT_TRUE(m_db.Open(":memory:"));
    EXPECT_TRUE(m_db.Execute("CREATE TABLE t(n INTEGER)"));
}

}  // namespace
}  // namespace atsms::smsd
