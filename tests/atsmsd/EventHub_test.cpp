#include "atsmsd/EventHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace atsms::smsd {
namespace {

TEST(EventHub, EveryWatcherGetsWhatCameAfterItStarted) {
    CEventHub hub;
    std::vector<Event> first;
    std::vector<Event> second;
    hub.Publish("message", "{\"id\":1}");
    ASSERT_TRUE(hub.Watch([&first](const Event& event) {
        first.push_back(event);
        return true;
    }));
    hub.Publish("inbox", "{\"id\":2}");
    ASSERT_TRUE(hub.Watch([&second](const Event& event) {
        second.push_back(event);
        return true;
    }));
    hub.Publish("modem", "{}");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].type, "inbox");
    EXPECT_EQ(first[0].data, "{\"id\":2}");
    EXPECT_EQ(first[0].sequence, 2u);
    EXPECT_EQ(first[1].type, "modem");
    EXPECT_EQ(first[1].sequence, 3u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].sequence, 3u);
}

// A stream's opening line comes before every event, whatever another thread publishes
// meanwhile; an opening that cannot be written leaves the watcher out.
TEST(EventHub, TheBeginningComesBeforeAnyEvent) {
    CEventHub hub(1000);
    std::atomic<bool> publishing{true};
    std::thread publisher([&] {
        while (publishing) {
            hub.Publish("modem", "{}");
        }
    });
    std::vector<std::vector<std::string>> seen(200);
    for (auto& lines : seen) {
        ASSERT_TRUE(hub.Watch(
            [&lines](const Event& event) {
                lines.push_back(event.type);
                return true;
            },
            [&lines] {
                lines.push_back("opening");
                return true;
            }));
    }
    publishing = false;
    publisher.join();
    for (const auto& lines : seen) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "opening");
    }
    EXPECT_FALSE(hub.Watch([](const Event&) { return true; }, [] { return false; }));
    EXPECT_EQ(hub.GetWatcherCount(), 200u);
}

TEST(EventHub, AWatcherThatIsGoneIsDroppedAlone) {
    CEventHub hub;
    int stays = 0;
    int leaves = 0;
    hub.Watch([&stays](const Event&) { return ++stays > 0; });
    hub.Watch([&leaves](const Event&) { return ++leaves < 2; });
    for (int i = 0; i < 5; ++i) {
        hub.Publish("message", "{}");
    }
    EXPECT_EQ(stays, 5);
    EXPECT_EQ(leaves, 2);
    EXPECT_EQ(hub.GetWatcherCount(), 1u);
}

TEST(EventHub, KeepAlivesFindTheWatchersThatLeftWhileNothingHappened) {
    CEventHub hub;
    std::atomic<bool> open{true};
    std::vector<Event> seen;
    hub.Watch([&](const Event& event) {
        seen.push_back(event);
        return open.load();
    });
    hub.KeepAlive();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].sequence, 0u);
    EXPECT_TRUE(seen[0].type.empty());
    open = false;
    hub.KeepAlive();
    EXPECT_EQ(hub.GetWatcherCount(), 0u);
}

TEST(EventHub, TheKeepAliveThreadRunsUntilClose) {
    CEventHub hub(4, 1);
    std::atomic<int> keepAlives{0};
    hub.Watch([&keepAlives](const Event& event) {
        keepAlives += event.sequence == 0 ? 1 : 0;
        return true;
    });
    while (keepAlives < 2) {
        std::this_thread::yield();
    }
    hub.Close();
    EXPECT_EQ(hub.GetWatcherCount(), 0u);
}

TEST(EventHub, WatchersAreLimitedAndCloseEndsThem) {
    CEventHub hub(2);
    const auto watcher = [](const Event&) { return true; };
    EXPECT_TRUE(hub.Watch(watcher));
    EXPECT_TRUE(hub.HasRoom());
    EXPECT_TRUE(hub.Watch(watcher));
    EXPECT_FALSE(hub.HasRoom());
    EXPECT_FALSE(hub.Watch(watcher));
    hub.Close();
    EXPECT_EQ(hub.GetWatcherCount(), 0u);
    EXPECT_FALSE(hub.Watch(watcher));
    hub.Publish("message", "{}");  // to no one
}

}  // namespace
}  // namespace atsms::smsd
