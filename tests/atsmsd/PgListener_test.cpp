// Over the tests' PostgreSQL server, in real time: the waits are bounds, not timings.
#include "atsmsd/PgListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "PostgresDatabase.h"
#include "atsmsd/PgStore.h"

namespace atsms::smsd {
namespace {

// Counts the calls of onNotify, and waits for the next one.
class Heard {
public:
    void Call() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nCalls;
        m_condition.notify_all();
    }
    bool WaitBeyond(int calls) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::seconds(20),
                                    [&] { return m_nCalls > calls; });
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nCalls;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_nCalls = 0;
};

// A message queued, requeued or resent by one service wakes the others: the store announces it
// on the channel, and the listener of another connection hears it.
TEST(PgListener, HearsWhatAnotherServiceQueuesAndRequeues) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    Heard heard;
    CPgListener listener(database.Url(), kPgQueueChannel, [&heard] { heard.Call(); });
    ASSERT_TRUE(listener.Start()) << listener.GetLastError();
    CPgStore other(database.Url(), "other");
    ASSERT_TRUE(other.Open()) << other.GetLastError();
    OutgoingRequest request;
    request.to = "+491710000001";
    request.text = "x";
    const std::int64_t id = other.AddMessage(request, 1000);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(heard.WaitBeyond(0));
    const int queued = heard.Calls();
    ASSERT_TRUE(other.ClaimNextMessage("a", 2000));
    ASSERT_TRUE(other.Requeue(id, "busy", 3000));
    EXPECT_TRUE(heard.WaitBeyond(queued));
    listener.Stop();
}

// A listener whose connection was cut (the server ended its session) listens again, and says
// so, since notifications may have been missed.
TEST(PgListener, ListensAgainAfterItsConnectionWasCut) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    Heard heard;
    CPgListener listener(database.Url(), "chan", [&heard] { heard.Call(); });
    ASSERT_TRUE(listener.Start()) << listener.GetLastError();
    CPgConnection admin;
    ASSERT_TRUE(admin.Open(database.Url())) << admin.GetLastError();
    ASSERT_TRUE(admin
                    .Query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                           "query = 'LISTEN chan'")
                    .Ok())
        << admin.GetLastError();
    ASSERT_TRUE(heard.WaitBeyond(0));  // the new session
    const int before = heard.Calls();
    ASSERT_TRUE(admin.Execute("NOTIFY chan"));
    EXPECT_TRUE(heard.WaitBeyond(before));
}

}  // namespace
}  // namespace atsms::smsd
