#include "atsmsd/Store.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(MessageStateNames, EveryStateRoundTrips) {
    for (MessageState state :
         {MessageState::Queued, MessageState::Sending, MessageState::Sent, MessageState::Delivered,
          MessageState::Failed, MessageState::Unknown}) {
        MessageState parsed = MessageState::Queued;
        ASSERT_TRUE(ParseMessageState(MessageStateName(state), parsed)) << MessageStateName(state);
        EXPECT_EQ(parsed, state);
    }
}

TEST(MessageStateNames, OtherNamesAreRefused) {
    MessageState parsed = MessageState::Sent;
    for (const char* name : {"", "Queued", "queued ", "done"}) {
        EXPECT_FALSE(ParseMessageState(name, parsed)) << name;
    }
    EXPECT_EQ(parsed, MessageState::Sent);
}

}  // namespace
}  // namespace atsms::smsd
