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

TEST(FormatEvent, AKeepAliveIsAComment) {
    EXPECT_EQ(FormatEvent(Event{}), ":\n\n");
}

TEST(EventStreamOpening, ACommentAndTheReconnectionPause) {
    const std::string opening = EventStreamOpening();
    EXPECT_EQ(opening.rfind(':', 0), 0u);
    EXPECT_NE(opening.find("\nretry: 1000\n"), std::string::npos);
    EXPECT_EQ(opening.substr(opening.size() - 2), "\n\n");
}

}  // namespace
}  // namespace atsms::smsd
