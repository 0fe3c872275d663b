#include "atsmsd/Store.h"

#include <array>
#include <cstddef>
#include <utility>

namespace atsms::smsd {

namespace {

constexpr std::array<std::pair<MessageState, const char*>, 8> kStateNames{{
    {MessageState::Queued, "queued"},
    {MessageState::Sending, "sending"},
    {MessageState::Sent, "sent"},
    {MessageState::Delivered, "delivered"},
    {MessageState::Failed, "failed"},
    {MessageState::Unknown, "unknown"},
    {MessageState::Cancelled, "cancelled"},
    {MessageState::Expired, "expired"},
}};

}  // namespace

const char* MessageStateName(MessageState state) {
    for (const auto& entry : kStateNames) {
        if (entry.first == state) {
            return entry.second;
        }
    }
    return "unknown";
}

bool ParseMessageState(const std::string& name, MessageState& state) {
    for (const auto& entry : kStateNames) {
        if (name == entry.second) {
            state = entry.first;
            return true;
        }
    }
    return false;
}

}  // namespace atsms::smsd
