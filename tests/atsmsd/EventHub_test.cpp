#include "atsmsd/EventHub.h"

#include <gtest/gtest.h>

#include <thread>

namespace atsms::smsd {
namespace {

std::vector<Event> Take(CEventSubscription& subscription) {
    std::vector<Event> events;
    EXPECT_TRUE(subscription.Next(0, events));
    return events;
}

TEST(EventHub, EveryWatcherGetsWhatCameAfterItSubscribed) {
    CEventHub hub;
    hub.Publish("message", "{\"id\":1}");
    auto first = hub.Subscribe();
    hub.Publish("inbox", "{\"id\":2}");
    auto second = hub.Subscribe();
    hub.Publish("modem", "{}");
    const std::vector<Event> one = Take(*first);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].type, "inbox");
    EXPECT_EQ(one[0].data, "{\"id\":2}");
    EXPECT_EQ(one[0].sequence, 2u);
    EXPECT_EQ(one[1].type, "modem");
    EXPECT_EQ(one[1].sequence, 3u);
    const std::vector<Event> two = Take(*second);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].type, "modem");
    EXPECT_TRUE(Take(*first).empty());  // taken
}

TEST(EventHub, AWatcherThatFallsBehindIsCutOffAlone) {
    CEventHub hub(3, 16);
    auto slow = hub.Subscribe();
    auto reader = hub.Subscribe();
    for (int i = 0; i < 10'000; ++i) {
        // The publisher never waits for the slow one, nor keeps its events without bound.
        hub.Publish("message", std::to_string(i));
        if (i % 3 == 0) {
            std::vector<Event> events;
            ASSERT_TRUE(reader->Next(0, events));
        }
    }
    std::vector<Event> events;
    EXPECT_FALSE(slow->Next(0, events));
    EXPECT_TRUE(slow->IsOverrun());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(reader->Next(0, events));
    EXPECT_FALSE(reader->IsOverrun());
}

TEST(EventHub, WatchersAreLimitedAndLeaveWhenDone) {
    CEventHub hub(8, 2);
    auto a = hub.Subscribe();
    auto b = hub.Subscribe();
    EXPECT_EQ(hub.Subscribe(), nullptr);
    EXPECT_EQ(hub.GetWatcherCount(), 2u);
    a.reset();
    EXPECT_EQ(hub.GetWatcherCount(), 1u);
    EXPECT_NE(hub.Subscribe(), nullptr);
}

TEST(EventHub, CloseEndsAWaitingWatcherAndRefusesNewOnes) {
    CEventHub hub;
    auto watcher = hub.Subscribe();
    std::thread closer([&hub] { hub.Close(); });
    std::vector<Event> events;
    EXPECT_FALSE(watcher->Next(60'000, events));
    closer.join();
    EXPECT_FALSE(watcher->IsOverrun());
    EXPECT_EQ(hub.Subscribe(), nullptr);
}

TEST(EventHub, APublishWakesAWaitingWatcher) {
    CEventHub hub;
    auto watcher = hub.Subscribe();
    std::thread publisher([&hub] { hub.Publish("inbox", "{}"); });
    std::vector<Event> events;
    while (events.empty()) {
        ASSERT_TRUE(watcher->Next(60'000, events));
    }
    publisher.join();
    EXPECT_EQ(events[0].type, "inbox");
}

}  // namespace
}  // namespace atsms::smsd
