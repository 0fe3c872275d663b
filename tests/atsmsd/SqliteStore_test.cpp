#include "atsmsd/SqliteStore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace atsms::smsd {
namespace {

constexpr std::int64_t kNow = 1'800'000'000'000;

OutgoingRequest Request(const std::string& to) {
    OutgoingRequest request;
    request.to = to;
    request.text = "Grüße";
    request.statusReport = true;
    return request;
}

// A database that cannot grow, as on a full disk.
class CFullStore : public CSqliteStore {
public:
    CFullStore() : CSqliteStore(":memory:") {}
    void Fill() {
        std::lock_guard<std::mutex> lock(Mutex());
        // Never below the pages it has: it keeps those and gets no more.
        Execute("PRAGMA max_page_count = 1");
    }
    bool Run(const std::string& sql) {
        std::lock_guard<std::mutex> lock(Mutex());
        return Execute(sql);
    }
};

TEST(SqliteStoreFull, TheFirstErrorIsKeptNotTheRollbacks) {
    CFullStore store;
    ASSERT_TRUE(store.Open());
    store.Fill();
    OutgoingRequest request = Request("+491710000001");
    request.text = std::string(100'000, 'x');
    // SQLite rolls the transaction back itself; the ROLLBACK after it finds none.
    EXPECT_EQ(store.AddMessageOnce(request, "key", "print", kNow).id, -1);
    EXPECT_EQ(store.GetLastError(), "database or disk is full");
    EXPECT_EQ(store.AddMessage(request, kNow), -1);
    EXPECT_EQ(store.GetLastError(), "database or disk is full");
}

// A statement whose RETURNING row came before its commit failed (on a full disk: the
// commit's write) stored nothing, and its row is no id.
TEST(SqliteStoreFull, ARowReturnedBeforeAFailedCommitIsNoId) {
    CFullStore store;
    ASSERT_TRUE(store.Open());
    // A deferred constraint that every new message breaks at its commit.
    ASSERT_TRUE(
        store.Run("CREATE TABLE nowhere(id INTEGER PRIMARY KEY); CREATE TABLE guard(id "
                  "INTEGER REFERENCES nowhere(id) DEFERRABLE "
                  "INITIALLY DEFERRED); CREATE TRIGGER guarded AFTER INSERT ON messages "
                  "BEGIN INSERT INTO guard VALUES(NEW.id); END"));
    EXPECT_EQ(store.AddMessage(Request("+491710000001"), kNow), -1);
    EXPECT_NE(store.GetLastError().find("FOREIGN KEY"), std::string::npos) << store.GetLastError();
    EXPECT_TRUE(store.ListMessages(std::nullopt, 0, 10).empty());
}

TEST(SqliteStoreFile, OlderSchemaIsUpgraded) {
    char folder[] = "/tmp/atsmsd_store_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/atsmsd.db";
    std::int64_t id = 0;
    {
        CSqliteStore store(path);
        ASSERT_TRUE(store.Open());
        id = store.AddMessage(Request("+491710000001"), kNow);
    }
    {
        // The file as version 1 left it.
        CSqliteDatabase db;
        ASSERT_TRUE(db.Open(path));
        ASSERT_TRUE(
            db.Execute("DROP INDEX inbox_mqtt_pending; ALTER TABLE inbox DROP COLUMN mqtt_state; "
                       "ALTER TABLE inbox DROP COLUMN missing_parts; ALTER TABLE inbox DROP COLUMN "
                       "exec_attempts; ALTER TABLE inbox DROP COLUMN exec_next_at; "
                       "DROP TABLE modem_refusals; DROP TABLE sends; DROP TABLE idempotency_keys; "
                       "ALTER TABLE messages DROP COLUMN instance; "
                       "ALTER TABLE messages DROP COLUMN requested_modem; "
                       "ALTER TABLE messages DROP COLUMN origin; "
                       "ALTER TABLE messages DROP COLUMN send_at; "
                       "ALTER TABLE messages DROP COLUMN expires_at; "
                       "ALTER TABLE messages DROP COLUMN waiting; "
                       "ALTER TABLE messages DROP COLUMN failed_modem; "
                       "ALTER TABLE messages DROP COLUMN resend_of; "
                       "ALTER TABLE messages DROP COLUMN validity_text; "
                       "ALTER TABLE message_parts DROP COLUMN instance; "
                       "ALTER TABLE inbox DROP COLUMN instance; "
                       "ALTER TABLE inbox_parts DROP COLUMN instance; "
                       "DROP TABLE received_pdus; CREATE TABLE received_pdus(modem TEXT NOT NULL, "
                       "pdu TEXT NOT NULL, stored_at INTEGER NOT NULL, PRIMARY KEY(modem, pdu)); "
                       "UPDATE schema_version SET version = 1"));
    }
    CSqliteStore store(path);
    ASSERT_TRUE(store.Open()) << store.GetLastError();
    EXPECT_EQ(store.GetSchemaVersion(), kSqliteSchemaVersion);
    EXPECT_TRUE(store.SetModemRefusal("/dev/a", "f", "r", kNow)) << store.GetLastError();
    ASSERT_TRUE(store.GetMessage(id));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::remove((path + suffix).c_str());
    }
    rmdir(folder);
}

TEST(SqliteStoreFile, StatesAndSchemaSurviveReopening) {
    char folder[] = "/tmp/atsmsd_store_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/atsmsd.db";
    std::int64_t id = 0;
    {
        CSqliteStore store(path);
        ASSERT_TRUE(store.Open()) << store.GetLastError();
        EXPECT_EQ(store.GetSchemaVersion(), kSqliteSchemaVersion);
        id = store.AddMessage(Request("+491710000001"), kNow);
        ASSERT_TRUE(store.ClaimNextMessage("A", kNow));
    }
    {
        CSqliteStore store(path);
        ASSERT_TRUE(store.Open()) << store.GetLastError();
        EXPECT_EQ(store.GetSchemaVersion(), kSqliteSchemaVersion);
        const std::optional<Message> message = store.GetMessage(id);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->state, MessageState::Sending);
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::remove((path + suffix).c_str());
    }
    rmdir(folder);
}

TEST(SqliteStoreFile, TheCountsOfTheLimitsSurviveARestart) {
    char folder[] = "/tmp/atsmsd_store_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/atsmsd.db";
    SendPlan plan;
    plan.modems = {{"a", ModemLimits{0, 2, 0, 0}}};
    {
        CSqliteStore store(path);
        ASSERT_TRUE(store.Open()) << store.GetLastError();
        store.SetSendPlan(plan);
        for (int i = 0; i < 2; ++i) {
            const std::int64_t id = store.AddMessage(Request("+491710000001"), kNow);
            ASSERT_TRUE(store.ClaimNextMessage("a", kNow));
            ASSERT_TRUE(store.MarkSent(id, {i}, false, kNow));
        }
    }
    CSqliteStore store(path);
    ASSERT_TRUE(store.Open()) << store.GetLastError();
    store.SetSendPlan(plan);
    store.AddMessage(Request("+491710000001"), kNow);
    EXPECT_FALSE(store.ClaimNextMessage("a", kNow + 1000));
    EXPECT_EQ(store.GetModemCounts("a", kNow + 1000)->lastHour, 2);
    EXPECT_TRUE(store.ClaimNextMessage("a", kNow + 3'600'000));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::remove((path + suffix).c_str());
    }
    rmdir(folder);
}

TEST(SqliteStoreFile, NewerSchemaIsRefused) {
    char folder[] = "/tmp/atsmsd_store_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/atsmsd.db";
    {
        CSqliteDatabase db;
        ASSERT_TRUE(db.Open(path));
        ASSERT_TRUE(
            db.Execute("CREATE TABLE schema_version(version INTEGER NOT NULL);"
                       "INSERT INTO schema_version VALUES(99)"));
    }
    CSqliteStore store(path);
    EXPECT_FALSE(store.Open());
    EXPECT_NE(store.GetLastError().find("99"), std::string::npos) << store.GetLastError();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::remove((path + suffix).c_str());
    }
    rmdir(folder);
}

}  // namespace
}  // namespace atsms::smsd
