// The database on a PostgreSQL server, shared by several services, each with its own
// modems, on one or more machines. A worker claims the next message with
// SELECT ... FOR UPDATE SKIP LOCKED, so that no message is sent twice and none waits behind
// a busy one; ids are the server's, so that every service's API shows every message. The
// schema carries its version; a service applies the upgrades it lacks at start, under an
// advisory lock, so that several may start at once.
//
// Each service names itself (instance): its modems' parts, status reports, received parts,
// refused PINs and hooks are matched within its own name, since two machines may both have a
// /dev/ttyUSB0. A claim records the claiming connection; a message left sending by a
// connection that is gone (its service killed, its machine down) becomes unknown, at start
// and while claiming, and is never sent again on its own.
#ifndef ATSMS_SMSD_PG_STORE_H
#define ATSMS_SMSD_PG_STORE_H

#include <mutex>
#include <string>

#include "atsmsd/Postgres.h"
#include "atsmsd/Store.h"

namespace atsms::smsd {

// The schema version that this program writes.
constexpr int kPgSchemaVersion = 2;

// Whether a [database] url names a PostgreSQL server.
bool IsPostgresUrl(const std::string& url);

class CPgStore : public IStore {
public:
    CPgStore(std::string url, std::string instance);

    bool Open() override;
    int GetSchemaVersion() override;
    std::string GetLastError() const override;

    std::int64_t AddMessage(const OutgoingRequest& request, std::int64_t now) override;
    std::optional<Message> GetMessage(std::int64_t id) override;
    std::vector<Message> ListMessages(std::optional<MessageState> state, std::int64_t afterId,
                                      int limit) override;
    std::optional<Message> ClaimNextMessage(const std::string& modem, std::int64_t now) override;
    bool MarkSent(std::int64_t id, const std::vector<int>& references, bool statusReport,
                  std::int64_t now) override;
    bool Requeue(std::int64_t id, const std::string& error, std::int64_t nextAttemptAt) override;
    bool MarkFailed(std::int64_t id, const std::string& error, const std::vector<int>& references,
                    bool statusReport, std::int64_t now) override;
    bool MarkUnknown(std::int64_t id, const std::string& error, const std::vector<int>& references,
                     bool statusReport, std::int64_t now) override;
    int MarkInterruptedSends(std::int64_t now) override;
    std::int64_t ApplyStatusReport(const StatusReport& report, std::int64_t now) override;

    bool StoreReceivedPart(const ReceivedPart& part, const HookPlan& hooks, std::int64_t now,
                           StoredPart& result) override;
    int CompleteStaleParts(std::int64_t olderThan, const HookPlan& hooks,
                           std::int64_t now) override;
    std::optional<InboxMessage> GetInboxMessage(std::int64_t id) override;
    std::vector<InboxMessage> ListInbox(std::int64_t sinceId, int limit) override;
    bool DeleteInboxMessage(std::int64_t id) override;
    std::vector<InboxMessage> ListDueHooks(std::int64_t now, int limit) override;
    bool SetHookDone(std::int64_t id, HookKind kind) override;
    bool SetWebhookRetry(std::int64_t id, std::int64_t nextAt) override;
    bool SetExecRetry(std::int64_t id, std::int64_t nextAt) override;

    bool SetModemRefusal(const std::string& modem, const std::string& fingerprint,
                         const std::string& reason, std::int64_t now) override;
    std::optional<std::string> GetModemRefusal(const std::string& modem,
                                               const std::string& fingerprint) override;

private:
    int ReadSchemaVersion();
    int MarkOrphanedSends(std::int64_t now);
    std::vector<Message> ReadMessages(const CPgResult& rows);
    // The new inbox message's id, or -1.
    std::int64_t InsertInbox(const ReceivedPart& part, const std::string& text,
                             const std::string& serviceCentreTime, int parts, int missingParts,
                             const HookPlan& hooks, std::int64_t now);
    std::optional<Message> ReadMessage(std::int64_t id);
    bool LeaveSending(std::int64_t id, MessageState state, const std::string& error,
                      const std::vector<int>& references, bool statusReport, std::int64_t now);

    std::string m_strUrl;
    std::string m_strInstance;
    mutable std::mutex m_mutex;
    CPgConnection m_db;
    std::int64_t m_nLastSweep = 0;
};

}  // namespace atsms::smsd

#endif
