#include "atsmsd/ObservedStore.h"

#include "atsmsd/ApiJson.h"
#include "atsmsd/SendPolicy.h"

namespace atsms::smsd {

std::optional<Message> CObservedStore::MessageChanged(std::int64_t id) {
    std::lock_guard<std::mutex> lock(m_publishing);
    std::optional<Message> message = m_store.GetMessage(id);
    if (message) {
        m_hub.Publish("message",
                      MessageJson(*message, FindDefaults(m_defaults, message->modem)).dump());
    }
    return message;
}

std::int64_t CObservedStore::AddMessage(const OutgoingRequest& request, std::int64_t now) {
    const std::int64_t id = m_store.AddMessage(request, now);
    if (id > 0) {
        MessageChanged(id);
    }
    return id;
}

AddedMessage CObservedStore::AddMessageOnce(const OutgoingRequest& request, const std::string& key,
                                            const std::string& fingerprint, std::int64_t now) {
    const AddedMessage added = m_store.AddMessageOnce(request, key, fingerprint, now);
    if (added.id > 0 && !added.repeated) {
        MessageChanged(added.id);
    }
    return added;
}

ChangeResult CObservedStore::CancelMessage(std::int64_t id, MessageState& state) {
    const ChangeResult result = m_store.CancelMessage(id, state);
    Published(result == ChangeResult::Done, id);
    return result;
}

ChangeResult CObservedStore::ResendMessage(std::int64_t id, std::int64_t now, MessageState& state,
                                           std::int64_t& newId) {
    const ChangeResult result = m_store.ResendMessage(id, now, state, newId);
    Published(result == ChangeResult::Done, newId);
    return result;
}

std::optional<Message> CObservedStore::ClaimNextMessage(const std::string& modem,
                                                        std::int64_t now) {
    std::optional<Message> message = m_store.ClaimNextMessage(modem, now);
    if (message) {
        Claimed(*message, modem, now);
    }
    // A claim expires what it passes over.
    PublishExpired();
    return message;
}

void CObservedStore::Claimed(const Message& message, const std::string& modem, std::int64_t now) {
    if (m_pMetrics != nullptr) {
        std::lock_guard<std::mutex> lock(m_claimsMutex);
        m_claims[message.id] = Claim{modem, now};
    }
    MessageChanged(message.id);
}

std::optional<Message> CObservedStore::MarkSentAndClaimNext(std::int64_t id,
                                                            const std::vector<int>& references,
                                                            bool statusReport, std::int64_t sentAt,
                                                            const std::string& modem,
                                                            std::int64_t now, bool& recorded) {
    std::optional<Message> message =
        m_store.MarkSentAndClaimNext(id, references, statusReport, sentAt, modem, now, recorded);
    if (recorded) {
        Sent(id, sentAt);
    }
    if (message) {
        Claimed(*message, modem, now);
    }
    PublishExpired();
    return message;
}

bool CObservedStore::ReleaseClaim(std::int64_t id) {
    if (!m_store.ReleaseClaim(id)) {
        return false;
    }
    // Nothing was sent: no answer to count.
    {
        std::lock_guard<std::mutex> lock(m_claimsMutex);
        m_claims.erase(id);
    }
    return Published(true, id);
}

void CObservedStore::CountAnswer(std::int64_t id, const std::string* error, std::int64_t at) {
    if (m_pMetrics == nullptr) {
        return;
    }
    Claim claim;
    {
        std::lock_guard<std::mutex> lock(m_claimsMutex);
        const auto found = m_claims.find(id);
        if (found == m_claims.end()) {
            return;
        }
        claim = found->second;
        m_claims.erase(found);
    }
    const MetricLabels modem = {{"modem", claim.modem}};
    if (error == nullptr) {
        m_pMetrics->Add(kSent, modem);
    } else {
        m_pMetrics->Add(kSendErrors, {{"modem", claim.modem}, {"code", ErrorCodeOf(*error)}});
    }
    m_pMetrics->Observe(kSendSeconds, modem, static_cast<double>(at - claim.at) / 1000.0);
}

bool CObservedStore::MarkSent(std::int64_t id, const std::vector<int>& references,
                              bool statusReport, std::int64_t now) {
    if (!m_store.MarkSent(id, references, statusReport, now)) {
        return false;
    }
    Sent(id, now);
    return true;
}

void CObservedStore::Sent(std::int64_t id, std::int64_t at) {
    CountAnswer(id, nullptr, at);
    const std::optional<Message> message = MessageChanged(id);
    if (message) {
        m_board.CountSent(message->modem);
    }
}

bool CObservedStore::Published(bool done, std::int64_t id) {
    if (done) {
        MessageChanged(id);
    }
    return done;
}

bool CObservedStore::Requeue(std::int64_t id, const std::string& error,
                             std::int64_t nextAttemptAt) {
    if (!m_store.Requeue(id, error, nextAttemptAt)) {
        return false;
    }
    CountAnswer(id, &error, m_now ? m_now() : 0);
    return Published(true, id);
}

bool CObservedStore::MarkFailed(std::int64_t id, const std::string& error,
                                const std::vector<int>& references, bool statusReport,
                                std::int64_t now) {
    if (!m_store.MarkFailed(id, error, references, statusReport, now)) {
        return false;
    }
    CountAnswer(id, &error, now);
    return Published(true, id);
}

bool CObservedStore::MarkUnknown(std::int64_t id, const std::string& error,
                                 const std::vector<int>& references, bool statusReport,
                                 std::int64_t now) {
    if (!m_store.MarkUnknown(id, error, references, statusReport, now)) {
        return false;
    }
    CountAnswer(id, &error, now);
    return Published(true, id);
}

std::int64_t CObservedStore::ApplyStatusReport(const StatusReport& report, std::int64_t now) {
    const std::int64_t id = m_store.ApplyStatusReport(report, now);
    if (id > 0) {
        MessageChanged(id);
    }
    return id;
}

bool CObservedStore::StoreReceivedPart(const ReceivedPart& part, const HookPlan& hooks,
                                       std::int64_t now, StoredPart& result) {
    if (!m_store.StoreReceivedPart(part, hooks, now, result)) {
        return false;
    }
    if (!result.duplicate && result.inboxId > 0) {
        m_board.CountReceived(part.modem);
        if (m_pMetrics != nullptr) {
            m_pMetrics->Add(kReceived, {{"modem", part.modem}});
        }
        if (const std::optional<InboxMessage> message = m_store.GetInboxMessage(result.inboxId)) {
            m_hub.Publish("inbox", InboxJson(*message).dump());
        }
    }
    return true;
}

int CObservedStore::ExpireMessages(std::int64_t now) {
    const int expired = m_store.ExpireMessages(now);
    PublishExpired();
    return expired;
}

void CObservedStore::PublishExpired() {
    for (const std::int64_t id : m_store.TakeExpired()) {
        MessageChanged(id);
    }
}

int CObservedStore::CompleteStaleParts(std::int64_t olderThan, const HookPlan& hooks,
                                       std::int64_t now) {
    const int completed = m_store.CompleteStaleParts(olderThan, hooks, now);
    if (completed > 0) {
        // Several at once, without their ids: the watchers read the inbox again.
        m_hub.Publish("inbox", "{}");
    }
    return completed;
}

bool CObservedStore::DeleteInboxMessage(std::int64_t id) {
    const bool done = m_store.DeleteInboxMessage(id);
    if (done) {
        m_hub.Publish("inbox", nlohmann::json{{"id", id}, {"deleted", true}}.dump());
    }
    return done;
}

}  // namespace atsms::smsd
