// The database in one SQLite file (WAL mode), created with its schema on first start; the
// schema carries its version, and the upgrades a file lacks are applied when it is opened.
// One connection serves every thread, one operation at a time.
#ifndef ATSMS_SMSD_SQLITE_STORE_H
#define ATSMS_SMSD_SQLITE_STORE_H

#include <mutex>
#include <string>

#include "atsmsd/Sqlite.h"
#include "atsmsd/Store.h"

namespace atsms::smsd {

// The schema version that this program writes.
constexpr int kSqliteSchemaVersion = 4;

class CSqliteStore : public IStore {
public:
    // path of the file, or ":memory:".
    explicit CSqliteStore(std::string path);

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
    bool Upgrade(int from);
    std::optional<Message> ReadMessage(std::int64_t id);
    std::vector<Message> ReadMessages(CSqliteStatement& statement);
    bool LeaveSending(std::int64_t id, MessageState state, const std::string& error,
                      const std::vector<int>& references, bool statusReport, std::int64_t now);
    bool InsertParts(std::int64_t id, const std::string& modem, const std::vector<int>& references);
    std::vector<InboxMessage> ReadInbox(CSqliteStatement& statement);
    bool InsertInbox(const ReceivedPart& part, const std::string& text,
                     const std::string& serviceCentreTime, int parts, int missingParts,
                     const HookPlan& hooks, std::int64_t now);

    std::string m_strPath;
    mutable std::mutex m_mutex;
    CSqliteDatabase m_db;
};

}  // namespace atsms::smsd

#endif
