// The gateway's records and the database interface that keeps them: the queue of outgoing
// messages with their parts and references, the inbox with the parts of messages still
// incomplete, and the hooks still to run. Every operation is one committed transaction, so
// that a crash at any point leaves the last committed state; failures are reported through
// the result and a text in GetLastError().
#ifndef ATSMS_SMSD_STORE_H
#define ATSMS_SMSD_STORE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace atsms::smsd {

// The states of an outgoing message. A message moves queued -> sending -> sent ->
// delivered or failed; sending -> queued again after an error that may pass; sending ->
// failed after one that will not; sending -> unknown when its send was cut off after its
// PDU may have been written, and unknown is never sent again on its own. A queued message
// becomes cancelled when a client cancels it, expired when its expires_at passes first.
enum class MessageState { Queued, Sending, Sent, Delivered, Failed, Unknown, Cancelled, Expired };

const char* MessageStateName(MessageState state);
bool ParseMessageState(const std::string& name, MessageState& state);

// What a client asks to send.
struct OutgoingRequest {
    std::string to;
    std::string text;  // UTF-8
    // Unset: the default of the modem that sends it.
    std::optional<bool> statusReport;
    std::optional<bool> flash;
    std::optional<int> validityMinutes;  // 0: none, the longest
    // The validity as the request wrote it ("12h"), shown as it was given; "" when it came
    // without one (or was stored before this was kept).
    std::string validityText;
    // Empty: any modem that the routes allow.
    std::string modem;
    // Not sent before sendAt; expired when not sent by expiresAt (0: no such time).
    std::int64_t sendAt = 0;
    std::int64_t expiresAt = 0;
};

// One part of a sent message: the modem that sent it, the reference the modem gave it, and
// its status report (-1 before one came).
struct SentPart {
    int part = 0;  // from 1
    std::string modem;
    int reference = -1;
    int status = -1;
    std::int64_t reportedAt = 0;
};

// Times are milliseconds since the epoch (UTC), 0 for none.
struct Message {
    std::int64_t id = 0;
    OutgoingRequest request;
    MessageState state = MessageState::Queued;
    std::string modem;  // the modem that took it, empty while queued the first time
    int parts = 0;      // the parts that went out
    std::vector<SentPart> sentParts;
    std::string error;
    int attempts = 0;
    std::int64_t nextAttemptAt = 0;
    std::int64_t createdAt = 0;
    std::int64_t sentAt = 0;
    std::int64_t deliveredAt = 0;
    // Why a queued message waits until nextAttemptAt: "send_at", "limit" or empty.
    std::string waiting;
    std::int64_t resendOf = 0;  // the message this one sends again, 0 for none
};

// A status report as the modem gave it: the recipient of the reported message, the
// service centre's time stamp (the time of the send) and the TP-Status.
struct StatusReport {
    std::string modem;
    int reference = -1;
    std::string recipient;
    std::int64_t serviceCentreTime = 0;
    std::int64_t dischargeTime = 0;
    int status = 0;
};

// A received message or one part of a concatenated one, as read from a modem. The place it
// was read from (storage and index) with its PDU identifies it until its deletion there is
// confirmed: listed again there (a deletion that failed after the commit, a crash before it)
// it is stored once, while an identical message at another place is a message of its own.
struct ReceivedPart {
    std::string modem;
    std::string sender;
    std::string text;               // UTF-8
    std::string serviceCentreTime;  // ISO 8601 as the message gives it
    int concatReference = -1;
    int concatPart = -1;
    int concatTotal = -1;
    std::string pdu;
    std::string storage;
    int index = -1;
};

// Where a received message lies on its modem.
struct ReceivedPlace {
    std::string storage;
    int index = -1;
    std::string pdu;
};

// The hooks of an inbox message: not configured, still to run, done.
enum class HookState { None, Pending, Done };

struct InboxMessage {
    std::int64_t id = 0;
    std::string modem;
    std::string sender;
    std::string text;
    std::int64_t receivedAt = 0;
    std::string serviceCentreTime;
    int parts = 1;
    int missingParts = 0;  // of a long message whose other parts never came
    HookState exec = HookState::None;
    HookState webhook = HookState::None;
    int webhookAttempts = 0;
    std::int64_t webhookNextAt = 0;
    int execAttempts = 0;
    std::int64_t execNextAt = 0;
    HookState mqtt = HookState::None;
};

// Which hooks a newly completed inbox message waits for.
struct HookPlan {
    bool exec = false;
    bool webhook = false;
    bool mqtt = false;
};

enum class HookKind { Exec, Webhook, Mqtt };

// The result of storing a received part.
struct StoredPart {
    bool duplicate = false;    // the same PDU was stored before
    std::int64_t inboxId = 0;  // the inbox message it completed, 0 while parts are missing
};

// The most a SIM may send; 0 for no limit. The hour is the last 60 minutes, the day and the
// month the calendar's in the service's time zone.
struct ModemLimits {
    std::int64_t minIntervalMs = 0;
    int maxPerHour = 0;
    int maxPerDay = 0;
    int maxPerMonth = 0;
};

struct PlannedModem {
    std::string name;
    ModemLimits limits;
};

// Numbers that start with prefix (as written) go only to these modems.
struct Route {
    std::string prefix;
    std::vector<std::string> modems;
};

// The modems of this service and the routes among them, for the choice of the modem that
// sends a message. Without any modem planned, the modem that claims is the only one.
struct SendPlan {
    std::vector<PlannedModem> modems;
    std::vector<Route> routes;
};

// What a modem sent (messages whose send may have reached the network, and those being sent
// now) and when its limits let it send again (0: now).
struct ModemCounts {
    int lastHour = 0;
    int today = 0;
    int thisMonth = 0;
    std::int64_t lastSentAt = 0;
    std::int64_t firstInHour = 0;  // the oldest send of the last hour
    std::int64_t openAt = 0;
};

// How many outgoing messages are in each state (by MessageState's order), and when the
// oldest queued one was queued (0 while none is).
struct MessageTally {
    std::vector<std::pair<MessageState, std::int64_t>> byState;
    std::int64_t oldestQueuedAt = 0;
};

// The answer to a request to queue a message under an idempotency key.
struct AddedMessage {
    std::int64_t id = -1;   // -1: not queued (a failure, or conflict)
    bool repeated = false;  // the key came before with the same request: id is that message's
    bool conflict = false;  // the key came before with another request
};

// The answer to a cancel or resend: done, no such message, or the message's state forbids it.
enum class ChangeResult { Done, NotFound, WrongState, Failed };

// While it lives, the calling thread's calls go on a database connection of its own (see
// IStore::LeaseConnection); empty where the database has one connection for everything.
class CStoreLease {
public:
    CStoreLease() = default;
    explicit CStoreLease(std::function<void()> release) : m_release(std::move(release)) {}
    ~CStoreLease() {
        if (m_release) {
            m_release();
        }
    }
    CStoreLease(CStoreLease&& other) noexcept : m_release(std::move(other.m_release)) {
        other.m_release = nullptr;
    }
    CStoreLease& operator=(CStoreLease&&) = delete;
    CStoreLease(const CStoreLease&) = delete;
    CStoreLease& operator=(const CStoreLease&) = delete;

private:
    std::function<void()> m_release;
};

class IStore {
public:
    virtual ~IStore() = default;

    // A connection of the calling thread's own for as long as the lease lives (a modem
    // worker's, so that workers never wait for each other's statements); the threads without
    // one share one connection. Where the database gives one connection to every thread, the
    // lease is empty.
    virtual CStoreLease LeaseConnection() { return CStoreLease(); }

    // Opens the database, creating it and its schema on first use and applying the schema
    // upgrades it lacks.
    virtual bool Open() = 0;
    virtual int GetSchemaVersion() = 0;
    virtual std::string GetLastError() const = 0;

    // The modems and routes that claims choose by; the modems that are online (connected
    // and not stopped) at the moment: only those share the queue.
    virtual void SetSendPlan(const SendPlan& plan) = 0;
    virtual void SetModemOnline(const std::string& modem, bool online) = 0;
    // Called when a claim left a message that is due to another modem whose turn it is (it
    // sent fewer and is not sending), so that its worker asks now rather than at its next
    // look; at most every few tens of milliseconds. Set before the workers start.
    virtual void SetWakeOnPass(std::function<void()> wake) { (void)wake; }
    // The modem is busy with something else than a send (a listing, a USSD session): the
    // spread leaves it no message meanwhile, as to one that is sending. Calls nest.
    virtual void SetModemOccupied(const std::string& modem, bool occupied) {
        (void)modem;
        (void)occupied;
    }
    // A modem's name changed (the name became its port's file name): its records take the
    // new one, so that reports and parts still match.
    virtual bool RenameModem(const std::string& from, const std::string& to) = 0;
    // The counts and the opening of one of this service's modems, by the plan's limits.
    virtual std::optional<ModemCounts> GetModemCounts(const std::string& modem,
                                                      std::int64_t now) = 0;

    // The queue. AddMessage gives the new id, or -1, once the message is committed;
    // concurrent calls may share one transaction and one sync (group commit).
    virtual std::int64_t AddMessage(const OutgoingRequest& request, std::int64_t now) = 0;
    // Queues the message once per key: a key that came within the last 24 hours with the
    // same fingerprint (of the request) gives that message again, with another one a
    // conflict. The key is unique in the database, so that this holds across services.
    virtual AddedMessage AddMessageOnce(const OutgoingRequest& request, const std::string& key,
                                        const std::string& fingerprint, std::int64_t now) = 0;
    // queued -> cancelled; state is the message's state when it is not queued.
    virtual ChangeResult CancelMessage(std::int64_t id, MessageState& state) = 0;
    // Queues a new message with the content of an unknown or failed one; newId is its id.
    virtual ChangeResult ResendMessage(std::int64_t id, std::int64_t now, MessageState& state,
                                       std::int64_t& newId) = 0;
    // Queued messages whose expires_at passed become expired. The count, or -1.
    virtual int ExpireMessages(std::int64_t now) = 0;
    // The ids of the messages that became expired since the last call, by ExpireMessages or
    // on the way of a claim, so that each of these changes can be told like any other.
    virtual std::vector<std::int64_t> TakeExpired() = 0;
    // The earliest time after which a queued message may be claimed (its next attempt, its
    // send_at, a limit's opening) or expires; nothing while none is queued. A worker may
    // sleep until then unless woken by a new message. With a modem, only what that modem may
    // take: not a message asked of another modem or one the routes give to others only, and
    // one that failed on it at its next attempt (for any other modem at once).
    virtual std::optional<std::int64_t> GetNextDueAt(const std::string& modem) = 0;
    virtual std::optional<Message> GetMessage(std::int64_t id) = 0;
    // The counts of the messages by state (for the metrics); nothing on a failure.
    virtual std::optional<MessageTally> CountMessages() = 0;
    // Oldest first; with a state, only those; ids above afterId.
    virtual std::vector<Message> ListMessages(std::optional<MessageState> state,
                                              std::int64_t afterId, int limit) = 0;
    // Takes the oldest queued message that is due for modem and that the plan gives to it
    // (allowed by its request and the routes, under the modem's limits, the one of the
    // allowed online modems under their limits and not sending that sent the fewest in the
    // last hour, among equals the one asking): it is committed as sending before the caller
    // writes anything. A message that
    // finds every allowed online modem at its limit is marked waiting for the limit.
    virtual std::optional<Message> ClaimNextMessage(const std::string& modem, std::int64_t now) = 0;
    // sending -> sent with the references of every part, in part order, and whether the
    // parts asked for status reports.
    virtual bool MarkSent(std::int64_t id, const std::vector<int>& references, bool statusReport,
                          std::int64_t now) = 0;
    // MarkSent of id, then ClaimNextMessage for modem, in one commit: a worker's one write
    // between two sends. recorded tells whether the mark was committed; only then is a
    // message claimed, and it is committed as sending before it is returned.
    virtual std::optional<Message> MarkSentAndClaimNext(std::int64_t id,
                                                        const std::vector<int>& references,
                                                        bool statusReport, std::int64_t sentAt,
                                                        const std::string& modem, std::int64_t now,
                                                        bool& recorded) = 0;
    // sending -> queued, for a claimed message whose send never began (its worker stopped
    // first): no attempt counted, and its send no longer counts for the limits.
    virtual bool ReleaseClaim(std::int64_t id) = 0;
    // sending -> queued, due again at nextAttemptAt for the modem that failed, one attempt
    // more; another modem the message may use may take it at once.
    virtual bool Requeue(std::int64_t id, const std::string& error, std::int64_t nextAttemptAt) = 0;
    // sending -> failed or unknown, keeping the references of the parts that went out.
    virtual bool MarkFailed(std::int64_t id, const std::string& error,
                            const std::vector<int>& references, bool statusReport,
                            std::int64_t now) = 0;
    virtual bool MarkUnknown(std::int64_t id, const std::string& error,
                             const std::vector<int>& references, bool statusReport,
                             std::int64_t now) = 0;
    // At start: every message still sending was cut off; it becomes unknown. The count, or -1.
    virtual int MarkInterruptedSends(std::int64_t now) = 0;
    // Matches a report to the part sent by the same modem with the same reference to the same
    // number, the one sent closest to the report's time among those still waiting for one;
    // the message is delivered or failed when every part has its final report. The id of
    // the message, 0 when none matched, -1 on a failure.
    virtual std::int64_t ApplyStatusReport(const StatusReport& report, std::int64_t now) = 0;

    // The inbox. A part is stored (and the message completed when it was the last one
    // missing) in one transaction; only then may it be deleted from the modem.
    virtual bool StoreReceivedPart(const ReceivedPart& part, const HookPlan& hooks,
                                   std::int64_t now, StoredPart& result) = 0;
    // The parts of long messages whose first part came before olderThan and whose others
    // never came: each such message goes into the inbox as far as it came. The count of
    // messages, or -1.
    // The message at a place of the modem was deleted there: what comes there next is a
    // message of its own.
    virtual bool ForgetReceived(const std::string& modem, const ReceivedPlace& place) = 0;
    // A listing of the modem shows these: a stored message not among them was deleted there
    // (its deletion confirmed by the listing, after a crash between the deletion and the
    // ForgetReceived).
    virtual bool ForgetReceivedExcept(const std::string& modem,
                                      const std::vector<ReceivedPlace>& listed) = 0;
    virtual int CompleteStaleParts(std::int64_t olderThan, const HookPlan& hooks,
                                   std::int64_t now) = 0;
    virtual std::optional<InboxMessage> GetInboxMessage(std::int64_t id) = 0;
    virtual std::vector<InboxMessage> ListInbox(std::int64_t sinceId, int limit) = 0;
    virtual bool DeleteInboxMessage(std::int64_t id) = 0;
    // Inbox messages whose hooks are due (each at its next attempt), oldest first.
    virtual std::vector<InboxMessage> ListDueHooks(std::int64_t now, int limit) = 0;
    virtual bool SetHookDone(std::int64_t id, HookKind kind) = 0;
    virtual bool SetWebhookRetry(std::int64_t id, std::int64_t nextAt) = 0;
    virtual bool SetExecRetry(std::int64_t id, std::int64_t nextAt) = 0;
    // Inbox messages of this service not yet acknowledged by the MQTT broker, ids above
    // afterId, oldest first. They are published again after each reconnection rather than
    // at times of their own.
    virtual std::vector<InboxMessage> ListMqttPending(std::int64_t afterId, int limit) = 0;

    // A SIM that refused a modem's PIN, remembered across restarts so that the same PIN is not
    // entered again: fingerprint names the configuration it refused (not the PIN itself).
    // GetModemRefusal gives the reason when the refusal was of this fingerprint.
    virtual bool SetModemRefusal(const std::string& modem, const std::string& fingerprint,
                                 const std::string& reason, std::int64_t now) = 0;
    virtual std::optional<std::string> GetModemRefusal(const std::string& modem,
                                                       const std::string& fingerprint) = 0;
};

// While it lives, a modem is occupied for the store's spread (IStore::SetModemOccupied).
class CModemOccupied {
public:
    CModemOccupied(IStore& store, const std::string& modem) : m_store(store), m_modem(modem) {
        m_store.SetModemOccupied(m_modem, true);
    }
    ~CModemOccupied() { m_store.SetModemOccupied(m_modem, false); }
    CModemOccupied(const CModemOccupied&) = delete;
    CModemOccupied& operator=(const CModemOccupied&) = delete;

private:
    IStore& m_store;
    const std::string m_modem;
};

}  // namespace atsms::smsd

#endif
