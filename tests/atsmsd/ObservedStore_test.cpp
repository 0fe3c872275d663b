#include "atsmsd/ObservedStore.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "atsmsd/SqliteStore.h"

namespace atsms::smsd {
namespace {

constexpr std::int64_t kNow = 1'798'000'000'000;

class ObservedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_store.Open());
        ASSERT_TRUE(m_hub.Watch([this](const Event& event) {
            m_events.push_back(event);
            return true;
        }));
    }

    // The events published since the last call, as (type, data).
    std::vector<std::pair<std::string, nlohmann::json>> Events() {
        std::vector<std::pair<std::string, nlohmann::json>> result;
        for (const Event& event : m_events) {
            result.emplace_back(event.type, nlohmann::json::parse(event.data));
        }
        m_events.clear();
        return result;
    }

    ReceivedPart Part(int part, int total, const std::string& pdu) {
        ReceivedPart received;
        received.modem = "/dev/a";
        received.sender = "+4930123456";
        received.text = "part " + std::to_string(part);
        received.concatReference = total > 1 ? 9 : -1;
        received.concatPart = total > 1 ? part : -1;
        received.concatTotal = total > 1 ? total : -1;
        received.pdu = pdu;
        return received;
    }

    CSqliteStore m_inner{":memory:"};
    CEventHub m_hub;
    CModemBoard m_board{{"/dev/a"}, [] { return kNow; }};
    CObservedStore m_store{m_inner, m_hub, m_board};
    std::vector<Event> m_events;
};

TEST_F(ObservedStoreTest, EveryStateOfASentMessageIsPublished) {
    SendDefaults defaults;
    defaults.statusReport = true;
    m_store.SetModemDefaults({{"/dev/a", defaults}});
    OutgoingRequest request;
    request.to = "+491710000001";
    request.text = "Hi";
    const std::int64_t id = m_store.AddMessage(request, kNow);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(m_store.ClaimNextMessage("/dev/a", kNow));
    ASSERT_TRUE(m_store.MarkSent(id, {17}, true, kNow + 1));
    StatusReport report;
    report.modem = "/dev/a";
    report.reference = 17;
    report.recipient = "+491710000001";
    report.serviceCentreTime = kNow + 1;
    report.status = 0;
    ASSERT_EQ(m_store.ApplyStatusReport(report, kNow + 2), id);

    const auto events = Events();
    ASSERT_EQ(events.size(), 4u);
    const char* states[] = {"queued", "sending", "sent", "delivered"};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].first, "message");
        EXPECT_EQ(events[i].second["id"], id);
        EXPECT_EQ(events[i].second["state"], states[i]);
    }
    EXPECT_EQ(events[2].second["modem"], "/dev/a");
    // As GET /v1/messages/{id} shows it: the option left out reads the modem's default.
    EXPECT_EQ(events[2].second["status_report"], true);
    EXPECT_EQ(m_board.Snapshot()[0].sentToday, 1);
}

TEST_F(ObservedStoreTest, RetriesAndFailuresArePublishedAndNotCountedAsSent) {
    OutgoingRequest request;
    request.to = "+491710000001";
    request.text = "Hi";
    const std::int64_t id = m_store.AddMessage(request, kNow);
    ASSERT_TRUE(m_store.ClaimNextMessage("/dev/a", kNow));
    ASSERT_TRUE(m_store.Requeue(id, "no network", kNow));
    ASSERT_TRUE(m_store.ClaimNextMessage("/dev/a", kNow));
    ASSERT_TRUE(m_store.MarkFailed(id, "refused", {}, false, kNow));
    const auto events = Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2].second["state"], "queued");
    EXPECT_EQ(events[2].second["error"], "no network");
    EXPECT_EQ(events[4].second["state"], "failed");
    EXPECT_EQ(m_board.Snapshot()[0].sentToday, 0);
}

TEST_F(ObservedStoreTest, EachExpiredMessageIsPublishedHoweverItExpired) {
    OutgoingRequest request;
    request.to = "+491710000001";
    request.text = "Hi";
    request.expiresAt = kNow + 10;
    const std::int64_t first = m_store.AddMessage(request, kNow);
    const std::int64_t second = m_store.AddMessage(request, kNow);
    ASSERT_GT(second, 0);
    Events();
    EXPECT_EQ(m_store.ExpireMessages(kNow + 5), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(m_store.ExpireMessages(kNow + 20), 2);
    auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "message");
    EXPECT_EQ(events[0].second["id"], first);
    EXPECT_EQ(events[1].second["id"], second);
    EXPECT_EQ(events[1].second["state"], "expired");

    // A claim that passes over an expired message publishes it too, besides its own.
    const std::int64_t late = m_store.AddMessage(request, kNow + 20);
    request.expiresAt = 0;
    const std::int64_t kept = m_store.AddMessage(request, kNow + 20);
    Events();
    const std::optional<Message> claimed = m_store.ClaimNextMessage("/dev/a", kNow + 5000);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, kept);
    events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].second["id"], kept);
    EXPECT_EQ(events[0].second["state"], "sending");
    EXPECT_EQ(events[1].second["id"], late);
    EXPECT_EQ(events[1].second["state"], "expired");
    EXPECT_TRUE(m_store.TakeExpired().empty());
}

TEST_F(ObservedStoreTest, ASendRecordedWithTheNextClaimPublishesBoth) {
    OutgoingRequest request;
    request.to = "+491710000001";
    request.text = "Hi";
    const std::int64_t first = m_store.AddMessage(request, kNow);
    const std::int64_t second = m_store.AddMessage(request, kNow);
    ASSERT_TRUE(m_store.ClaimNextMessage("/dev/a", kNow));
    Events();
    bool recorded = false;
    const std::optional<Message> next =
        m_store.MarkSentAndClaimNext(first, {3}, false, kNow + 1, "/dev/a", kNow + 1, recorded);
    ASSERT_TRUE(recorded);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, second);
    auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].second["id"], first);
    EXPECT_EQ(events[0].second["state"], "sent");
    EXPECT_EQ(events[1].second["id"], second);
    EXPECT_EQ(events[1].second["state"], "sending");
    EXPECT_EQ(m_board.Snapshot()[0].sentToday, 1);

    // Given back unsent: queued again, and not counted as sent.
    ASSERT_TRUE(m_store.ReleaseClaim(second));
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].second["state"], "queued");
    EXPECT_EQ(m_board.Snapshot()[0].sentToday, 1);
    // A record that fails publishes nothing and claims nothing.
    EXPECT_FALSE(
        m_store.MarkSentAndClaimNext(first, {3}, false, kNow + 2, "/dev/a", kNow + 2, recorded));
    EXPECT_FALSE(recorded);
    EXPECT_FALSE(m_store.ReleaseClaim(second));
    EXPECT_TRUE(Events().empty());
}

TEST_F(ObservedStoreTest, WritesThatFailPublishNothing) {
    EXPECT_FALSE(m_store.MarkSent(404, {1}, false, kNow));
    EXPECT_FALSE(m_store.DeleteInboxMessage(404));
    StatusReport report;
    report.modem = "/dev/a";
    report.reference = 1;
    EXPECT_EQ(m_store.ApplyStatusReport(report, kNow), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(m_board.Snapshot()[0].sentToday, 0);
}

TEST_F(ObservedStoreTest, AReceivedMessageIsPublishedWhenComplete) {
    StoredPart result;
    ASSERT_TRUE(m_store.StoreReceivedPart(Part(2, 2, "P2"), {}, kNow, result));
    EXPECT_TRUE(Events().empty());  // half a message is no news
    ASSERT_TRUE(m_store.StoreReceivedPart(Part(1, 2, "P1"), {}, kNow, result));
    ASSERT_GT(result.inboxId, 0);
    // Stored again (a deletion on the modem that failed): no second message.
    ASSERT_TRUE(m_store.StoreReceivedPart(Part(1, 2, "P1"), {}, kNow, result));
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "inbox");
    EXPECT_EQ(events[0].second["text"], "part 1part 2");
    EXPECT_EQ(events[0].second["from"], "+4930123456");
    EXPECT_EQ(m_board.Snapshot()[0].receivedToday, 1);

    const std::int64_t id = events[0].second["id"];
    ASSERT_TRUE(m_store.DeleteInboxMessage(id));
    const auto deleted = Events();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].second, (nlohmann::json{{"id", id}, {"deleted", true}}));
}

TEST_F(ObservedStoreTest, StalePartsCompletedAtOnceAreOneEvent) {
    StoredPart result;
    ASSERT_TRUE(m_store.StoreReceivedPart(Part(1, 3, "P1"), {}, kNow, result));
    ASSERT_TRUE(m_store.StoreReceivedPart(Part(1, 2, "Q1"), {}, kNow, result));
    EXPECT_EQ(m_store.CompleteStaleParts(kNow + 1, {}, kNow + 2), 2);
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "inbox");
    EXPECT_FALSE(events[0].second.contains("id"));
}

}  // namespace
}  // namespace atsms::smsd
