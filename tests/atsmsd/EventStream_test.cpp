#include "atsmsd/EventStream.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace atsms::smsd {
namespace {

TEST(FormatEvent, OneEventAsServerSentEventLines) {
    Event event;
    event.sequence = 7;
    event.type = "message";
    // A line break in a text stays inside the one data line, escaped by the JSON.
    event.data = nlohmann::json{{"text", "two\nlines"}}.dump();
    EXPECT_EQ(FormatEvent(event), "id: 7\nevent: message\ndata: {\"text\":\"two\\nlines\"}\n\n");
}

TEST(EventStream, OpensAtOnceThenGivesEventsOrAKeepAlive) {
    CEventHub hub;
    CEventStream stream(hub.Subscribe());
    std::string chunk;
    ASSERT_TRUE(stream.Read(60'000, chunk));  // at once, before any event
    EXPECT_EQ(chunk.rfind(':', 0), 0u) << chunk;
    EXPECT_NE(chunk.find("retry: "), std::string::npos);
    ASSERT_TRUE(stream.Read(0, chunk));
    EXPECT_EQ(chunk, ":\n\n");
    hub.Publish("inbox", "{\"id\":3}");
    hub.Publish("modem", "{}");
    ASSERT_TRUE(stream.Read(0, chunk));
    EXPECT_EQ(chunk, "id: 1\nevent: inbox\ndata: {\"id\":3}\n\nid: 2\nevent: modem\ndata: {}\n\n");
    hub.Close();
    EXPECT_FALSE(stream.Read(0, chunk));
    EXPECT_TRUE(chunk.empty());
}

TEST(EventStream, AWatcherThatFellBehindIsToldAndEnded) {
    CEventHub hub(2, 4);
    CEventStream stream(hub.Subscribe());
    std::string chunk;
    ASSERT_TRUE(stream.Read(0, chunk));
    for (int i = 0; i < 5; ++i) {
        hub.Publish("message", "{}");
    }
    ASSERT_TRUE(stream.Read(0, chunk));
    EXPECT_EQ(chunk, "event: overrun\ndata: {}\n\n");
    EXPECT_FALSE(stream.Read(0, chunk));
}

}  // namespace
}  // namespace atsms::smsd
