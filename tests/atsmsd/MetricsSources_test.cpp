#include "atsmsd/MetricsSources.h"

#include <gtest/gtest.h>

#include "atsmsd/ObservedStore.h"
#include "atsmsd/SqliteStore.h"

namespace atsms::smsd {
namespace {

constexpr std::int64_t kNow = 1'798'000'000'000;

TEST(SignalDbm, FromCsq) {
    EXPECT_EQ(SignalDbm(0), -113.0);
    EXPECT_EQ(SignalDbm(31), -51.0);
    EXPECT_EQ(SignalDbm(15), -83.0);
    EXPECT_EQ(SignalDbm(99), std::nullopt);
    EXPECT_EQ(SignalDbm(-1), std::nullopt);
}

class MetricsSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_store.Open());
        DeclareServiceMetrics(m_metrics, "0");
        m_observed.SetMetrics(&m_metrics, [this] { return m_now; });
        CollectStoreMetrics(m_metrics, m_observed, [this] { return m_now; });
        CollectModemMetrics(m_metrics, m_board);
    }

    std::int64_t Queue() {
        OutgoingRequest request;
        request.to = "+491710000001";
        request.text = "Hi";
        return m_observed.AddMessage(request, m_now);
    }

    std::int64_t m_now = kNow;
    CSqliteStore m_store{":memory:"};
    CEventHub m_hub;
    CModemBoard m_board{{"/dev/a", "/dev/b"}, [] { return kNow; }, {"a", "b"}};
    CObservedStore m_observed{m_store, m_hub, m_board};
    CMetrics m_metrics;
};

TEST_F(MetricsSourcesTest, StatesOldestQueuedSendsAndTheirTimes) {
    const std::int64_t first = Queue();
    m_now += 4'000;
    Queue();
    Queue();
    m_now += 1'000;
    m_metrics.Render();
    EXPECT_EQ(m_metrics.Get(kMessages, {{"state", "queued"}}), 3);
    EXPECT_EQ(m_metrics.Get(kMessages, {{"state", "sent"}}), 0);
    EXPECT_EQ(m_metrics.Get(kQueueOldestSeconds, {}), 5.0);

    // Claimed by a: 2.5 s to the answer.
    std::optional<Message> claimed = m_observed.ClaimNextMessage("a", m_now);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, first);
    m_now += 2'500;
    ASSERT_TRUE(m_observed.MarkSent(claimed->id, {7}, false, m_now));
    // A requeue and a failure count as errors with their codes.
    claimed = m_observed.ClaimNextMessage("a", m_now);
    ASSERT_TRUE(claimed);
    ASSERT_TRUE(m_observed.Requeue(claimed->id, "+CMS ERROR: 38 (network out of order)", m_now));
    claimed = m_observed.ClaimNextMessage("a", m_now);
    ASSERT_TRUE(claimed);
    ASSERT_TRUE(m_observed.MarkFailed(
        claimed->id, "+CMS ERROR: 38 (network out of order) after 5 attempts", {}, false, m_now));

    const std::string text = m_metrics.Render();
    EXPECT_EQ(m_metrics.Get(kSent, {{"modem", "a"}}), 1);
    EXPECT_EQ(m_metrics.Get(kSendErrors, {{"modem", "a"}, {"code", "cms:38"}}), 2);
    EXPECT_EQ(m_metrics.Get(kSendSeconds, {{"modem", "a"}}), 3);
    EXPECT_NE(text.find("atsmsd_send_seconds_bucket{modem=\"a\",le=\"2\"} 2\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("atsmsd_send_seconds_bucket{modem=\"a\",le=\"3\"} 3\n"), std::string::npos);
    EXPECT_EQ(m_metrics.Get(kMessages, {{"state", "sent"}}), 1);
    EXPECT_EQ(m_metrics.Get(kMessages, {{"state", "failed"}}), 1);
    EXPECT_EQ(m_metrics.Get(kMessages, {{"state", "queued"}}), 1);
    // An answer recorded twice (a worker's retry after the store failed) counts once.
    EXPECT_FALSE(m_observed.MarkSent(first, {7}, false, m_now));
    EXPECT_EQ(m_metrics.Get(kSent, {{"modem", "a"}}), 1);
}

TEST_F(MetricsSourcesTest, NothingQueuedIsZeroSecondsOld) {
    m_metrics.Render();
    EXPECT_EQ(m_metrics.Get(kQueueOldestSeconds, {}), 0);
    EXPECT_NE(m_metrics.Render().find("atsmsd_messages{state=\"expired\"} 0\n"), std::string::npos);
}

TEST_F(MetricsSourcesTest, ModemsUpRegisteredSignalAndBalance) {
    m_board.Update("a", [](ModemStatus& status) {
        status.connected = true;
        status.operatorName = "Telekom.de";
        status.signal = 20;
        status.balanceText = "Balance: 5.00 EUR";
        status.balanceAt = kNow;
    });
    m_board.Update("b", [](ModemStatus& status) { status.signal = 20; });
    const std::string text = m_metrics.Render();
    EXPECT_NE(text.find("atsmsd_modem_up{modem=\"a\"} 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("atsmsd_modem_up{modem=\"b\"} 0\n"), std::string::npos);
    EXPECT_NE(text.find("atsmsd_modem_registered{modem=\"a\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("atsmsd_modem_registered{modem=\"b\"} 0\n"), std::string::npos);
    EXPECT_NE(text.find("atsmsd_modem_signal_dbm{modem=\"a\"} -73\n"), std::string::npos);
    // A modem that is not connected has no reading to show.
    EXPECT_EQ(text.find("atsmsd_modem_signal_dbm{modem=\"b\"}"), std::string::npos);
    EXPECT_NE(text.find("atsmsd_modem_balance{modem=\"a\"} 5\n"), std::string::npos);
    EXPECT_EQ(text.find("atsmsd_modem_balance{modem=\"b\"}"), std::string::npos);
}

}  // namespace
}  // namespace atsms::smsd
