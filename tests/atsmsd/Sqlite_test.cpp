#include "atsmsd/Sqlite.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace atsms::smsd
