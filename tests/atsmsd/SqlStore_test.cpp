#include "atsmsd/SqlStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "ZoneScope.h"
#include "atsmsd/SqliteStore.h"
#if defined(ATSMS_SMSD_POSTGRES)
#include "PostgresDatabase.h"
#include "atsmsd/PgStore.h"
#endif

namespace atsms::smsd {
namespace {

constexpr std::int64_t kNow = 1'800'000'000'000;

OutgoingRequest Request(const std::string& to) {
    OutgoingRequest request;
    request.to = to;
    request.text = "Grüße";
    request.statusReport = true;
    return request;
}

// The test's stores can be made to refuse every write, as a database on a full disk does.
class IWriteSwitch {
public:
    virtual ~IWriteSwitch() = default;
    virtual void RefuseWrites(bool refuse) = 0;
};

class CSqliteTestStore : public CSqliteStore, public IWriteSwitch {
public:
    CSqliteTestStore() : CSqliteStore(":memory:") {}
    void RefuseWrites(bool refuse) override {
        std::lock_guard<std::mutex> lock(Mutex());
        Execute(refuse ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0");
    }
};

// One table of the store's rules, run on every backend: SQLite in memory and, where the
// tests have a server, a fresh PostgreSQL database.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<IStore>(std::string& skip)> open;
    // Whether a store's own sends still sending count as cut off at start (one service per
    // database); on a shared server only those of connections that are gone do.
    bool ownSendsCutOff;
};

void PrintTo(const Backend& backend, std::ostream* out) {
    *out << backend.name;
}

#if defined(ATSMS_SMSD_POSTGRES)
// The database lives as long as the test's store.
class CPgTestStore : public CPgStore, public IWriteSwitch {
public:
    explicit CPgTestStore(std::unique_ptr<test::PostgresDatabase> database)
        : CPgStore(database->Url(), "here"), m_pDatabase(std::move(database)) {}
    void RefuseWrites(bool refuse) override {
        std::lock_guard<std::mutex> lock(Mutex());
        Execute(refuse ? "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"
                       : "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE");
    }

private:
    std::unique_ptr<test::PostgresDatabase> m_pDatabase;
};
#endif

const Backend kBackends[] = {
    {"Sqlite",
     [](std::string&) -> std::unique_ptr<IStore> { return std::make_unique<CSqliteTestStore>(); },
     true},
#if defined(ATSMS_SMSD_POSTGRES)
    {"Postgres",
     [](std::string& skip) -> std::unique_ptr<IStore> {
         auto database = std::make_unique<test::PostgresDatabase>();
         if (database->Url().empty()) {
             skip = database->Why();
             return nullptr;
         }
         return std::make_unique<CPgTestStore>(std::move(database));
     },
     false},
#endif
};

class SqlStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::string skip;
        m_pStore = GetParam().open(skip);
        if (!m_pStore) {
            GTEST_SKIP() << skip;
        }
        ASSERT_TRUE(m_pStore->Open()) << m_pStore->GetLastError();
    }

    IStore& store() { return *m_pStore; }
    void RefuseWrites(bool refuse) { dynamic_cast<IWriteSwitch&>(*m_pStore).RefuseWrites(refuse); }

    // A message claimed by modem and sent with the references.
    std::int64_t Sent(const std::string& modem, const std::string& to, std::vector<int> refs,
                      std::int64_t at) {
        const std::int64_t id = store().AddMessage(Request(to), at);
        EXPECT_GT(id, 0);
        const std::optional<Message> claimed = store().ClaimNextMessage(modem, at);
        EXPECT_TRUE(claimed && claimed->id == id);
        EXPECT_TRUE(store().MarkSent(id, refs, true, at));
        return id;
    }

    MessageState StateOf(std::int64_t id) {
        const std::optional<Message> message = store().GetMessage(id);
        EXPECT_TRUE(message);
        return message ? message->state : MessageState::Unknown;
    }

    StatusReport Report(const std::string& modem, int reference, const std::string& to,
                        std::int64_t at, int status = 0) {
        StatusReport report;
        report.modem = modem;
        report.reference = reference;
        report.recipient = to;
        report.serviceCentreTime = at;
        report.status = status;
        return report;
    }

    // Modems a, b and c (with limits for some), all online, and the routes.
    void Plan(const std::vector<PlannedModem>& modems, const std::vector<Route>& routes = {}) {
        SendPlan plan;
        plan.modems = modems;
        plan.routes = routes;
        store().SetSendPlan(plan);
        for (const PlannedModem& modem : modems) {
            store().SetModemOnline(modem.name, true);
        }
    }

    // Claims by each modem in turn until none takes any; who sent which.
    std::map<std::string, int> SendAll(const std::vector<std::string>& modems, std::int64_t at) {
        std::map<std::string, int> sent;
        for (bool any = true; any;) {
            any = false;
            for (const std::string& modem : modems) {
                if (std::optional<Message> message = store().ClaimNextMessage(modem, at)) {
                    EXPECT_TRUE(store().MarkSent(message->id, {1}, false, at));
                    ++sent[modem];
                    any = true;
                }
            }
        }
        return sent;
    }

    std::unique_ptr<IStore> m_pStore;
};

TEST_P(SqlStoreTest, QueuedSendingSentDelivered) {
    const std::int64_t id = store().AddMessage(Request("+491710000001"), kNow);
    ASSERT_GT(id, 0);
    EXPECT_EQ(StateOf(id), MessageState::Queued);

    const std::optional<Message> claimed = store().ClaimNextMessage("/dev/ttyUSB0", kNow);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->state, MessageState::Sending);
    EXPECT_EQ(claimed->modem, "/dev/ttyUSB0");
    EXPECT_EQ(claimed->request.text, "Grüße");
    // A claimed message is nobody else's.
    EXPECT_FALSE(store().ClaimNextMessage("/dev/ttyUSB1", kNow));

    ASSERT_TRUE(store().MarkSent(id, {7, 8}, true, kNow + 10));
    std::optional<Message> sent = store().GetMessage(id);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->state, MessageState::Sent);
    EXPECT_EQ(sent->parts, 2);
    ASSERT_EQ(sent->sentParts.size(), 2u);
    EXPECT_EQ(sent->sentParts[1].reference, 8);
    EXPECT_EQ(sent->sentAt, kNow + 10);

    // Part by part: one report is not the message.
    EXPECT_EQ(store().ApplyStatusReport(Report("/dev/ttyUSB0", 8, "+491710000001", kNow), kNow),
              id);
    EXPECT_EQ(StateOf(id), MessageState::Sent);
    EXPECT_EQ(
        store().ApplyStatusReport(Report("/dev/ttyUSB0", 7, "+491710000001", kNow), kNow + 20), id);
    const std::optional<Message> delivered = store().GetMessage(id);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->state, MessageState::Delivered);
    EXPECT_EQ(delivered->deliveredAt, kNow + 20);
    // A report that comes twice matches nothing more.
    EXPECT_EQ(store().ApplyStatusReport(Report("/dev/ttyUSB0", 7, "+491710000001", kNow), kNow), 0);
}

ReceivedPart Received(const std::string& pdu) {
    ReceivedPart part;
    part.modem = "m";
    part.sender = "+4930123456";
    part.text = "hello";
    part.serviceCentreTime = "2026-12-24T06:00:00+00:00";
    part.pdu = pdu;
    return part;
}

// What the workers rely on when a disk fills: a write that fails says so with its own error
// and changes nothing, and the same write succeeds once the database takes writes again.
TEST_P(SqlStoreTest, AWriteTheDatabaseRefusesChangesNothingAndSaysWhy) {
    const std::int64_t sent = Sent("m", "+491710000001", {5}, kNow);
    const std::int64_t sending = store().AddMessage(Request("+491710000002"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("m", kNow));
    RefuseWrites(true);
    const StatusReport report = Report("m", 5, "+491710000001", kNow);
    EXPECT_EQ(store().ApplyStatusReport(report, kNow), -1);
    const std::string error = store().GetLastError();
    EXPECT_NE(error.find("read"), std::string::npos) << error;
    EXPECT_EQ(error.find("no transaction"), std::string::npos) << error;
    EXPECT_FALSE(store().MarkSent(sending, {6}, true, kNow));
    EXPECT_NE(store().GetLastError().find("read"), std::string::npos) << store().GetLastError();
    StoredPart stored;
    EXPECT_FALSE(store().StoreReceivedPart(Received("07911326040000F0040B911346610089F60000"),
                                           HookPlan{}, kNow, stored));
    EXPECT_FALSE(store().ClaimNextMessage("m", kNow));
    EXPECT_EQ(StateOf(sent), MessageState::Sent);
    EXPECT_EQ(StateOf(sending), MessageState::Sending);
    EXPECT_TRUE(store().ListInbox(0, 10).empty());

    RefuseWrites(false);
    EXPECT_EQ(store().ApplyStatusReport(report, kNow), sent);
    EXPECT_EQ(StateOf(sent), MessageState::Delivered);
    EXPECT_TRUE(store().MarkSent(sending, {6}, true, kNow)) << store().GetLastError();
    EXPECT_TRUE(store().StoreReceivedPart(Received("07911326040000F0040B911346610089F60000"),
                                          HookPlan{}, kNow, stored));
    EXPECT_FALSE(stored.duplicate);
    EXPECT_EQ(store().ListInbox(0, 10).size(), 1u);
}

// The duplicate check stores a message once when the modem lists it again before its
// deletion; identical deliveries (same sender, text and time stamp: the same PDU) at other
// places are messages of their own, and so is one that comes to a place after the deletion.
TEST_P(SqlStoreTest, IdenticalMessagesAtOtherPlacesAreKeptApart) {
    const auto at = [](const std::string& storage, int index, const std::string& modem = "m") {
        ReceivedPart part = Received("SAMEPDU");
        part.modem = modem;
        part.storage = storage;
        part.index = index;
        return part;
    };
    const auto duplicate = [this](const ReceivedPart& part) {
        StoredPart stored;
        EXPECT_TRUE(store().StoreReceivedPart(part, HookPlan{}, kNow, stored))
            << store().GetLastError();
        return stored.duplicate;
    };
    EXPECT_FALSE(duplicate(at("SM", 1)));
    EXPECT_FALSE(duplicate(at("SM", 2)));
    EXPECT_FALSE(duplicate(at("ME", 1)));
    EXPECT_FALSE(duplicate(at("SM", 1, "other")));
    EXPECT_TRUE(duplicate(at("SM", 1)));  // listed again before its deletion
    EXPECT_EQ(store().ListInbox(0, 10).size(), 4u);

    ASSERT_TRUE(store().ForgetReceived("m", ReceivedPlace{"SM", 1, "SAMEPDU"}));
    EXPECT_FALSE(duplicate(at("SM", 1)));
    // A listing that shows only SM 2 confirms the others' deletions, of this modem only.
    ASSERT_TRUE(store().ForgetReceivedExcept("m", {ReceivedPlace{"SM", 2, "SAMEPDU"}}));
    EXPECT_TRUE(duplicate(at("SM", 2)));
    EXPECT_FALSE(duplicate(at("SM", 1)));
    EXPECT_FALSE(duplicate(at("ME", 1)));
    EXPECT_TRUE(duplicate(at("SM", 1, "other")));
    EXPECT_EQ(store().ListInbox(0, 10).size(), 7u);
}

TEST_P(SqlStoreTest, OnlyStatesThatLeaveSending) {
    const std::int64_t id = store().AddMessage(Request("+491710000001"), kNow);
    // Not sending yet: none of the transitions out of sending applies.
    EXPECT_FALSE(store().MarkSent(id, {1}, true, kNow));
    EXPECT_FALSE(store().Requeue(id, "busy", kNow));
    EXPECT_FALSE(store().MarkFailed(id, "no", {}, true, kNow));
    EXPECT_EQ(StateOf(id), MessageState::Queued);
    ASSERT_TRUE(store().ClaimNextMessage("m", kNow));
    ASSERT_TRUE(store().MarkFailed(id, "+CMS ERROR: 21", {}, true, kNow));
    EXPECT_FALSE(store().MarkSent(id, {1}, true, kNow));
    const std::optional<Message> failed = store().GetMessage(id);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->state, MessageState::Failed);
    EXPECT_EQ(failed->error, "+CMS ERROR: 21");
    EXPECT_EQ(failed->attempts, 1);
}

TEST_P(SqlStoreTest, RequeuedMessageWaitsForItsTime) {
    const std::int64_t first = store().AddMessage(Request("+491710000001"), kNow);
    const std::int64_t second = store().AddMessage(Request("+491710000002"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("m", kNow));
    ASSERT_TRUE(store().Requeue(first, "SIM busy", kNow + 5000));
    // The first waits out its back-off; the second goes meanwhile.
    std::optional<Message> next = store().ClaimNextMessage("m", kNow + 100);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, second);
    EXPECT_FALSE(store().ClaimNextMessage("m", kNow + 4999));
    next = store().ClaimNextMessage("m", kNow + 5000);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, first);
    EXPECT_EQ(next->attempts, 1);
    EXPECT_EQ(next->error, "SIM busy");
}

TEST_P(SqlStoreTest, InterruptedSendsBecomeUnknownAndAreNeverClaimed) {
    if (!GetParam().ownSendsCutOff) {
        GTEST_SKIP() << "a shared server's own claims are alive (PgStore_test has the case)";
    }
    const std::int64_t id = store().AddMessage(Request("+491710000001"), kNow);
    const std::int64_t waiting = store().AddMessage(Request("+491710000002"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("m", kNow));
    EXPECT_EQ(store().MarkInterruptedSends(kNow), 1);
    EXPECT_EQ(StateOf(id), MessageState::Unknown);
    EXPECT_EQ(StateOf(waiting), MessageState::Queued);
    const std::optional<Message> next = store().ClaimNextMessage("m", kNow);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, waiting);
    EXPECT_FALSE(store().ClaimNextMessage("m", kNow));
    EXPECT_EQ(store().MarkInterruptedSends(kNow), 1);
}

TEST_P(SqlStoreTest, ReportsMatchPerModemNumberAndTime) {
    // Two modems give the same reference (references are per SIM), and one modem reuses a
    // reference after 256 sends.
    const std::int64_t onA = Sent("A", "+491710000001", {5}, kNow);
    const std::int64_t onB = Sent("B", "+491710000001", {5}, kNow);
    const std::int64_t laterOnA = Sent("A", "+491710000001", {5}, kNow + 3'600'000);
    const std::int64_t otherNumber = Sent("A", "+4930123456", {5}, kNow);

    EXPECT_EQ(store().ApplyStatusReport(Report("B", 5, "+491710000001", kNow + 1000), kNow), onB);
    EXPECT_EQ(store().ApplyStatusReport(Report("A", 5, "01710000001", kNow + 3'600'500), kNow),
              laterOnA);
    EXPECT_EQ(store().ApplyStatusReport(Report("A", 5, "+4930123456", kNow), kNow), otherNumber);
    EXPECT_EQ(store().ApplyStatusReport(Report("A", 5, "+491710000001", kNow), kNow), onA);
    for (std::int64_t id : {onA, onB, laterOnA, otherNumber}) {
        EXPECT_EQ(StateOf(id), MessageState::Delivered) << id;
    }
    EXPECT_EQ(store().ApplyStatusReport(Report("C", 5, "+491710000001", kNow), kNow), 0);
}

TEST_P(SqlStoreTest, ReportStatusDecidesTheState) {
    struct Case {
        int status;
        MessageState state;
    };
    const Case cases[] = {{0, MessageState::Delivered},
                          {0x20, MessageState::Sent},  // still trying
                          {0x46, MessageState::Failed}};
    int reference = 0;
    for (const Case& c : cases) {
        ++reference;
        const std::int64_t id = Sent("A", "+491710000001", {reference}, kNow);
        ASSERT_EQ(store().ApplyStatusReport(Report("A", reference, "+491710000001", kNow, c.status),
                                            kNow),
                  id);
        EXPECT_EQ(StateOf(id), c.state) << c.status;
    }
    EXPECT_EQ(store().ListMessages(std::nullopt, 0, 10)[2].error.rfind("part 1 not delivered: "
                                                                       "status 70",
                                                                       0),
              0u);
    // A temporary status is followed by the final one.
    ASSERT_EQ(store().ApplyStatusReport(Report("A", 2, "+491710000001", kNow, 0), kNow),
              store().ListMessages(std::nullopt, 0, 10)[1].id);
    EXPECT_EQ(store().ListMessages(std::nullopt, 0, 10)[1].state, MessageState::Delivered);
}

TEST_P(SqlStoreTest, NoReportAskedNoMatch) {
    OutgoingRequest request = Request("+491710000001");
    request.statusReport.reset();  // left to the modem, whose default is none
    const std::int64_t id = store().AddMessage(request, kNow);
    const std::optional<Message> claimed = store().ClaimNextMessage("A", kNow);
    ASSERT_TRUE(claimed);
    EXPECT_FALSE(claimed->request.statusReport.has_value());
    ASSERT_TRUE(store().MarkSent(id, {9}, false, kNow));
    EXPECT_EQ(store().ApplyStatusReport(Report("A", 9, "+491710000001", kNow), kNow), 0);
    EXPECT_EQ(StateOf(id), MessageState::Sent);
}

TEST_P(SqlStoreTest, ListsByStateAndAfterAnId) {
    const std::int64_t a = store().AddMessage(Request("+491710000001"), kNow);
    const std::int64_t b = store().AddMessage(Request("+491710000002"), kNow);
    const std::int64_t c = store().AddMessage(Request("+491710000003"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("A", kNow));
    ASSERT_TRUE(store().MarkSent(a, {1}, true, kNow));
    const std::vector<Message> queued = store().ListMessages(MessageState::Queued, 0, 10);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].id, b);
    EXPECT_EQ(queued[1].id, c);
    EXPECT_EQ(store().ListMessages(std::nullopt, b, 10).size(), 1u);
    EXPECT_EQ(store().ListMessages(std::nullopt, 0, 2).size(), 2u);
}

ReceivedPart Part(const std::string& text, int part, int total, const std::string& pdu) {
    ReceivedPart received;
    received.modem = "A";
    received.sender = "+4930123456";
    received.text = text;
    received.serviceCentreTime = "2026-12-24T07:00:0" + std::to_string(part) + "+01:00";
    received.concatReference = total > 1 ? 42 : -1;
    received.concatPart = total > 1 ? part : -1;
    received.concatTotal = total > 1 ? total : -1;
    received.pdu = pdu;
    return received;
}

TEST_P(SqlStoreTest, PartsAreJoinedInOrderWhenTheLastArrives) {
    StoredPart result;
    ASSERT_TRUE(store().StoreReceivedPart(Part("world", 3, 3, "P3"), {}, kNow, result));
    EXPECT_EQ(result.inboxId, 0);
    ASSERT_TRUE(store().StoreReceivedPart(Part("Hello ", 1, 3, "P1"), {}, kNow, result));
    EXPECT_EQ(result.inboxId, 0);
    EXPECT_TRUE(store().ListInbox(0, 10).empty());
    ASSERT_TRUE(
        store().StoreReceivedPart(Part("dear ", 2, 3, "P2"), {true, false}, kNow + 5, result));
    ASSERT_GT(result.inboxId, 0);
    const std::optional<InboxMessage> joined = store().GetInboxMessage(result.inboxId);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->text, "Hello dear world");
    EXPECT_EQ(joined->parts, 3);
    EXPECT_EQ(joined->serviceCentreTime, "2026-12-24T07:00:01+01:00");
    EXPECT_EQ(joined->receivedAt, kNow + 5);
    EXPECT_EQ(joined->exec, HookState::Pending);
    EXPECT_EQ(joined->webhook, HookState::None);
}

TEST_P(SqlStoreTest, PartsThatNeverCompleteGoIntoTheInboxAtLast) {
    StoredPart result;
    ASSERT_TRUE(store().StoreReceivedPart(Part("first ", 1, 3, "S1"), {}, kNow, result));
    ASSERT_TRUE(store().StoreReceivedPart(Part("third", 3, 3, "S3"), {}, kNow + 10, result));
    EXPECT_EQ(store().CompleteStaleParts(kNow, {}, kNow + 100), 0);  // not old enough yet
    EXPECT_EQ(store().CompleteStaleParts(kNow + 1, {false, true}, kNow + 100), 1);
    const std::vector<InboxMessage> inbox = store().ListInbox(0, 10);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].text, "first third");
    EXPECT_EQ(inbox[0].parts, 3);
    EXPECT_EQ(inbox[0].missingParts, 1);
    EXPECT_EQ(inbox[0].webhook, HookState::Pending);
    EXPECT_EQ(store().CompleteStaleParts(kNow + 1'000'000, {}, kNow + 100), 0);
    // The late part is a message of its own then, not lost either.
    ASSERT_TRUE(store().StoreReceivedPart(Part("second ", 2, 3, "S2"), {}, kNow + 200, result));
    EXPECT_EQ(store().CompleteStaleParts(kNow + 201, {}, kNow + 300), 1);
    EXPECT_EQ(store().ListInbox(0, 10).size(), 2u);
}

TEST_P(SqlStoreTest, TheSamePduIsStoredOnce) {
    StoredPart result;
    ASSERT_TRUE(store().StoreReceivedPart(Part("once", 1, 1, "PDU"), {}, kNow, result));
    EXPECT_FALSE(result.duplicate);
    ASSERT_TRUE(store().StoreReceivedPart(Part("once", 1, 1, "PDU"), {}, kNow, result));
    EXPECT_TRUE(result.duplicate);
    EXPECT_EQ(result.inboxId, 0);
    // The same part of a long message listed again does not complete it twice.
    ASSERT_TRUE(store().StoreReceivedPart(Part("a", 1, 2, "L1"), {}, kNow, result));
    ASSERT_TRUE(store().StoreReceivedPart(Part("a", 1, 2, "L1"), {}, kNow, result));
    ASSERT_TRUE(store().StoreReceivedPart(Part("b", 2, 2, "L2"), {}, kNow, result));
    EXPECT_GT(result.inboxId, 0);
    EXPECT_EQ(store().ListInbox(0, 10).size(), 2u);
}

TEST_P(SqlStoreTest, InboxSinceAndDelete) {
    StoredPart first;
    StoredPart second;
    ASSERT_TRUE(store().StoreReceivedPart(Part("one", 1, 1, "X1"), {}, kNow, first));
    ASSERT_TRUE(store().StoreReceivedPart(Part("two", 1, 1, "X2"), {}, kNow, second));
    const std::vector<InboxMessage> since = store().ListInbox(first.inboxId, 10);
    ASSERT_EQ(since.size(), 1u);
    EXPECT_EQ(since[0].text, "two");
    EXPECT_TRUE(store().DeleteInboxMessage(first.inboxId));
    EXPECT_FALSE(store().DeleteInboxMessage(first.inboxId));
    EXPECT_FALSE(store().GetInboxMessage(first.inboxId));
}

TEST_P(SqlStoreTest, HooksAreDueUntilDone) {
    StoredPart stored;
    ASSERT_TRUE(store().StoreReceivedPart(Part("hook", 1, 1, "H"), {true, true}, kNow, stored));
    ASSERT_EQ(store().ListDueHooks(kNow, 10).size(), 1u);
    ASSERT_TRUE(store().SetExecRetry(stored.inboxId, kNow + 500));
    ASSERT_TRUE(store().SetWebhookRetry(stored.inboxId, kNow + 1000));
    EXPECT_TRUE(store().ListDueHooks(kNow + 499, 10).empty());
    ASSERT_EQ(store().ListDueHooks(kNow + 500, 10).size(), 1u);
    EXPECT_EQ(store().ListDueHooks(kNow + 500, 10)[0].execAttempts, 1);
    ASSERT_TRUE(store().SetHookDone(stored.inboxId, HookKind::Exec));
    EXPECT_TRUE(store().ListDueHooks(kNow + 999, 10).empty());
    const std::vector<InboxMessage> due = store().ListDueHooks(kNow + 1000, 10);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].webhookAttempts, 1);
    EXPECT_EQ(due[0].exec, HookState::Done);
    ASSERT_TRUE(store().SetHookDone(stored.inboxId, HookKind::Webhook));
    EXPECT_TRUE(store().ListDueHooks(kNow + 1'000'000, 10).empty());
}

// The broker's acknowledgements come in any order; only what is acknowledged leaves, and an
// MQTT-only message is no work for the exec and webhook runner.
TEST_P(SqlStoreTest, MqttPendingUntilAcknowledged) {
    StoredPart first;
    StoredPart second;
    StoredPart without;
    ASSERT_TRUE(
        store().StoreReceivedPart(Part("m1", 1, 1, "M1"), {false, false, true}, kNow, first));
    ASSERT_TRUE(
        store().StoreReceivedPart(Part("m2", 1, 1, "M2"), {false, false, true}, kNow, second));
    ASSERT_TRUE(store().StoreReceivedPart(Part("m3", 1, 1, "M3"), {}, kNow, without));
    EXPECT_TRUE(store().ListDueHooks(kNow, 10).empty());
    std::vector<InboxMessage> pending = store().ListMqttPending(0, 10);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, first.inboxId);
    EXPECT_EQ(pending[0].mqtt, HookState::Pending);
    EXPECT_EQ(store().ListMqttPending(first.inboxId, 10).size(), 1u);
    EXPECT_EQ(store().ListMqttPending(0, 1).size(), 1u);
    ASSERT_TRUE(store().SetHookDone(second.inboxId, HookKind::Mqtt));
    pending = store().ListMqttPending(0, 10);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].id, first.inboxId);
    EXPECT_EQ(store().GetInboxMessage(second.inboxId)->mqtt, HookState::Done);
    EXPECT_EQ(store().GetInboxMessage(without.inboxId)->mqtt, HookState::None);
}

TEST_P(SqlStoreTest, ModemRefusalsByFingerprint) {
    EXPECT_FALSE(store().GetModemRefusal("/dev/a", "pin:4:100"));
    ASSERT_TRUE(store().SetModemRefusal("/dev/a", "pin:4:100", "+CME ERROR: 16", kNow));
    EXPECT_EQ(store().GetModemRefusal("/dev/a", "pin:4:100"),
              std::optional<std::string>("+CME ERROR: 16"));
    EXPECT_FALSE(store().GetModemRefusal("/dev/a", "pin:4:200"));
    EXPECT_FALSE(store().GetModemRefusal("/dev/b", "pin:4:100"));
    ASSERT_TRUE(store().SetModemRefusal("/dev/a", "pin:4:200", "again", kNow));
    EXPECT_FALSE(store().GetModemRefusal("/dev/a", "pin:4:100"));
}

TEST_P(SqlStoreTest, AMessageAskedOfAModemGoesOnlyByThatOne) {
    OutgoingRequest request = Request("+491710000001");
    request.modem = "b";
    const std::int64_t forB = store().AddMessage(request, kNow);
    const std::int64_t anyone = store().AddMessage(Request("+491710000002"), kNow);
    const std::optional<Message> first = store().ClaimNextMessage("a", kNow);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, anyone);
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow));
    const std::optional<Message> second = store().ClaimNextMessage("b", kNow);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, forB);
    EXPECT_EQ(second->request.modem, "b");
}

TEST_P(SqlStoreTest, ARenamedModemKeepsItsReportsAndParts) {
    const std::int64_t id = Sent("/dev/ttyUSB0", "+491710000001", {5}, kNow);
    StoredPart stored;
    ReceivedPart half = Part("Hello ", 1, 2, "R1");
    half.modem = "/dev/ttyUSB0";
    ASSERT_TRUE(store().StoreReceivedPart(half, {}, kNow, stored));
    ASSERT_TRUE(store().RenameModem("/dev/ttyUSB0", "ttyUSB0")) << store().GetLastError();
    EXPECT_EQ(store().GetMessage(id)->modem, "ttyUSB0");
    EXPECT_EQ(store().ApplyStatusReport(Report("ttyUSB0", 5, "+491710000001", kNow), kNow), id);
    ReceivedPart rest = Part("world", 2, 2, "R2");
    rest.modem = "ttyUSB0";
    ASSERT_TRUE(store().StoreReceivedPart(rest, {}, kNow, stored));
    ASSERT_GT(stored.inboxId, 0);
    EXPECT_EQ(store().GetInboxMessage(stored.inboxId)->text, "Hello world");
}

TEST_P(SqlStoreTest, RoutesByTheLongestPrefixAsWritten) {
    Plan({{"a", {}}, {"b", {}}, {"c", {}}}, {{"+44", {"b", "c"}}, {"+4420", {"c"}}});
    const std::int64_t london = store().AddMessage(Request("+442071234567"), kNow);
    const std::int64_t uk = store().AddMessage(Request("+447700900123"), kNow);
    const std::int64_t national = store().AddMessage(Request("07700900123"), kNow);
    // a may take only what no route holds: the national number, as written.
    std::optional<Message> claimed = store().ClaimNextMessage("a", kNow);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, national);
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow));
    // Nor is a woken for what it may never take.
    EXPECT_FALSE(store().GetNextDueAt("a"));
    claimed = store().ClaimNextMessage("b", kNow);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, uk);
    EXPECT_FALSE(store().ClaimNextMessage("b", kNow));
    EXPECT_FALSE(store().GetNextDueAt("b"));  // London's is c's alone
    EXPECT_TRUE(store().GetNextDueAt("c"));
    // A message's own modem goes before the routes.
    OutgoingRequest asked = Request("+442071234567");
    asked.modem = "a";
    store().AddMessage(asked, kNow);
    EXPECT_TRUE(store().GetNextDueAt("a"));
    claimed = store().ClaimNextMessage("c", kNow);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, london);
}

TEST_P(SqlStoreTest, ASendIsRecordedAndTheNextClaimedInOneCommit) {
    Plan({{"a", {}}});
    const std::int64_t first = store().AddMessage(Request("+491710000001"), kNow);
    const std::int64_t second = store().AddMessage(Request("+491710000002"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow));
    bool recorded = false;
    std::optional<Message> next =
        store().MarkSentAndClaimNext(first, {5, 6}, true, kNow + 10, "a", kNow + 20, recorded);
    ASSERT_TRUE(recorded) << store().GetLastError();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, second);
    EXPECT_EQ(next->state, MessageState::Sending);
    EXPECT_EQ(StateOf(second), MessageState::Sending);
    const Message sent = *store().GetMessage(first);
    EXPECT_EQ(sent.state, MessageState::Sent);
    EXPECT_EQ(sent.sentAt, kNow + 10);
    ASSERT_EQ(sent.sentParts.size(), 2u);
    EXPECT_EQ(sent.sentParts[1].reference, 6);
    EXPECT_EQ(store().ApplyStatusReport(Report("a", 5, "+491710000001", kNow + 10), kNow + 30),
              first);

    // The last one: recorded, nothing more to claim.
    next = store().MarkSentAndClaimNext(second, {7}, true, kNow + 30, "a", kNow + 30, recorded);
    EXPECT_TRUE(recorded);
    EXPECT_FALSE(next);
    EXPECT_EQ(StateOf(second), MessageState::Sent);

    // A message that is not sending is not recorded, and then nothing is claimed.
    const std::int64_t third = store().AddMessage(Request("+491710000003"), kNow);
    next = store().MarkSentAndClaimNext(first, {5}, true, kNow + 40, "a", kNow + 40, recorded);
    EXPECT_FALSE(recorded);
    EXPECT_FALSE(next);
    EXPECT_EQ(StateOf(third), MessageState::Queued);

    // Neither is written when the commit is refused.
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow + 50));
    const std::int64_t fourth = store().AddMessage(Request("+491710000004"), kNow);
    RefuseWrites(true);
    next = store().MarkSentAndClaimNext(third, {8}, true, kNow + 60, "a", kNow + 60, recorded);
    RefuseWrites(false);
    EXPECT_FALSE(recorded);
    EXPECT_FALSE(next);
    EXPECT_EQ(StateOf(third), MessageState::Sending);
    EXPECT_EQ(StateOf(fourth), MessageState::Queued);
}

TEST_P(SqlStoreTest, TheClaimWithARecordKeepsTheLimits) {
    // One send per 3 s: the record's own send counts for the claim beside it.
    Plan({{"a", {3000, 0, 0, 0}}});
    const std::int64_t first = store().AddMessage(Request("+491710000001"), kNow);
    store().AddMessage(Request("+491710000002"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow));
    bool recorded = false;
    EXPECT_FALSE(
        store().MarkSentAndClaimNext(first, {1}, false, kNow + 1, "a", kNow + 1, recorded));
    EXPECT_TRUE(recorded);
    EXPECT_EQ(store().GetNextDueAt("a"), kNow + 3000);
    EXPECT_TRUE(store().ClaimNextMessage("a", kNow + 3000));
}

TEST_P(SqlStoreTest, AReleasedClaimIsQueuedAsBeforeItsClaim) {
    // One send an hour: a claim given back must not use it up.
    Plan({{"a", {0, 1, 0, 0}}});
    const std::int64_t id = store().AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow));
    ASSERT_TRUE(store().ReleaseClaim(id)) << store().GetLastError();
    const Message released = *store().GetMessage(id);
    EXPECT_EQ(released.state, MessageState::Queued);
    EXPECT_EQ(released.attempts, 0);
    EXPECT_EQ(store().GetModemCounts("a", kNow)->lastHour, 0);
    const std::optional<Message> again = store().ClaimNextMessage("a", kNow + 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, id);
    ASSERT_TRUE(store().MarkSent(id, {1}, false, kNow + 1));
    // Only a sending message goes back.
    EXPECT_FALSE(store().ReleaseClaim(id));
    EXPECT_EQ(StateOf(id), MessageState::Sent);
}

TEST_P(SqlStoreTest, MessagesRoutedToADownModemDoNotHideTheRest) {
    Plan({{"a", {}}, {"b", {}}}, {{"+44", {"b"}}});
    store().SetModemOnline("b", false);
    // More than a claim reads at first, and more than a window after that.
    for (int i = 0; i < 230; ++i) {
        store().AddMessage(Request("+447700900123"), kNow);
    }
    const std::int64_t mine = store().AddMessage(Request("+491710000001"), kNow);
    const std::optional<Message> claimed = store().ClaimNextMessage("a", kNow);
    ASSERT_TRUE(claimed) << store().GetLastError();
    EXPECT_EQ(claimed->id, mine);
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow));
}

TEST_P(SqlStoreTest, TheLoadSpreadsEvenlyOverTheOnlineModems) {
    Plan({{"a", {}}, {"b", {}}});
    // b sent four in the last hour (while a was down), and one before that.
    store().SetModemOnline("a", false);
    store().AddMessage(Request("+491710000001"), kNow - 7'200'000);
    ASSERT_TRUE(store().ClaimNextMessage("b", kNow - 7'200'000));
    for (int i = 0; i < 4; ++i) {
        store().AddMessage(Request("+491710000001"), kNow - 600'000);
        ASSERT_TRUE(store().ClaimNextMessage("b", kNow - 600'000));
    }
    store().SetModemOnline("a", true);
    // One message at a time: a takes each until it caught up, though b asks first.
    for (int i = 0; i < 3; ++i) {
        store().AddMessage(Request("+491710000002"), kNow);
        std::map<std::string, int> sent = SendAll({"b", "a"}, kNow);
        EXPECT_EQ(sent["a"], 1) << i;
        EXPECT_EQ(sent["b"], 0) << i;
    }
    // A full queue: neither waits for the other; of each two messages the older goes to the
    // one that sent fewer.
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 30; ++i) {
        ids.push_back(store().AddMessage(Request("+491710000002"), kNow));
    }
    std::map<std::string, std::vector<std::int64_t>> took;
    for (int round = 0; round < 15; ++round) {
        for (const char* modem : {"b", "a"}) {
            std::optional<Message> message = store().ClaimNextMessage(modem, kNow);
            ASSERT_TRUE(message) << modem << " waited in round " << round;
            took[modem].push_back(message->id);
        }
        for (const char* modem : {"b", "a"}) {
            EXPECT_TRUE(store().MarkSent(took[modem].back(), {1}, false, kNow));
        }
    }
    EXPECT_EQ(took["a"].front(), ids[0]);
    EXPECT_EQ(took["b"].front(), ids[1]);
    EXPECT_EQ(took["a"].size(), 15u);
    const std::optional<ModemCounts> counts = store().GetModemCounts("b", kNow);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->lastHour, 19);
}

// The spread weighs the sends that stand: a claim given back, or a send refused before
// anything went out, no longer counts.
TEST_P(SqlStoreTest, ASendTakenBackNoLongerCountsForTheSpread) {
    Plan({{"a", {}}, {"b", {}}});
    store().AddMessage(Request("+491710000001"), kNow);
    const std::optional<Message> first = store().ClaimNextMessage("b", kNow);
    ASSERT_TRUE(first);
    ASSERT_TRUE(store().MarkSent(first->id, {1}, false, kNow));
    const std::int64_t id = store().AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow));
    ASSERT_TRUE(store().ReleaseClaim(id));
    EXPECT_FALSE(store().ClaimNextMessage("b", kNow + 10));  // a sent none: its turn
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow + 10));
    ASSERT_TRUE(store().MarkFailed(id, "+CMS ERROR: 304", {}, false, kNow + 20));
    store().AddMessage(Request("+491710000001"), kNow + 20);
    EXPECT_FALSE(store().ClaimNextMessage("b", kNow + 30));
    EXPECT_TRUE(store().ClaimNextMessage("a", kNow + 30));
    const std::optional<ModemCounts> counts = store().GetModemCounts("a", kNow + 30);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->lastHour, 1);
}

TEST_P(SqlStoreTest, AModemThatIsDownTakesNothingAndIsNotWaitedFor) {
    Plan({{"a", {}}, {"b", {}}});
    store().SetModemOnline("b", false);
    for (int i = 0; i < 4; ++i) {
        store().AddMessage(Request("+491710000001"), kNow);
    }
    // b has sent the fewest, but it is down: a sends every one.
    std::map<std::string, int> sent = SendAll({"a"}, kNow);
    EXPECT_EQ(sent["a"], 4);
}

TEST_P(SqlStoreTest, AFailureOfTheModemMovesTheMessageToAnother) {
    Plan({{"a", {}}, {"b", {}}});
    const std::int64_t id = store().AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow));
    ASSERT_TRUE(store().Requeue(id, "+CMS ERROR: 500", kNow + 10'000));
    // The modem that failed waits out the pause; the other takes it at once.
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow + 1));
    const std::optional<Message> moved = store().ClaimNextMessage("b", kNow + 1);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->id, id);
    EXPECT_EQ(moved->attempts, 1);
    EXPECT_EQ(moved->modem, "b");
    // A message asked of one modem stays with it.
    OutgoingRequest own = Request("+491710000002");
    own.modem = "a";
    const std::int64_t mine = store().AddMessage(own, kNow);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow + 2));
    ASSERT_TRUE(store().Requeue(mine, "SIM busy", kNow + 10'000));
    EXPECT_FALSE(store().ClaimNextMessage("b", kNow + 3));
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow + 9'999));
    EXPECT_TRUE(store().ClaimNextMessage("a", kNow + 10'000));
    // A refused send counts for no limit.
    EXPECT_EQ(store().GetModemCounts("a", kNow + 10'000)->lastHour, 1);
}

TEST_P(SqlStoreTest, TheLeastIntervalBetweenSends) {
    Plan({{"a", {3000, 0, 0, 0}}});
    const std::int64_t first = store().AddMessage(Request("+491710000001"), kNow);
    const std::int64_t second = store().AddMessage(Request("+491710000002"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow));
    ASSERT_TRUE(store().MarkSent(first, {1}, false, kNow + 500));
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow + 1000));
    const std::optional<Message> waiting = store().GetMessage(second);
    EXPECT_EQ(waiting->state, MessageState::Queued);
    EXPECT_EQ(waiting->waiting, "limit");
    EXPECT_EQ(waiting->nextAttemptAt, kNow + 3000);
    EXPECT_EQ(store().GetNextDueAt(""), std::optional<std::int64_t>(kNow + 3000));
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow + 2999));
    const std::optional<Message> claimed = store().ClaimNextMessage("a", kNow + 3000);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, second);
    EXPECT_EQ(claimed->waiting, "");
}

TEST_P(SqlStoreTest, HourlyDailyAndMonthlyLimitsHoldMessagesQueued) {
    test::ZoneScope zone("UTC");
    struct Case {
        const char* what;
        ModemLimits limits;
        std::int64_t opens;
    };
    const std::int64_t first = kNow - 1'800'000;
    const Case cases[] = {
        {"hour", {0, 2, 0, 0}, first + 3'600'000},
        {"day", {0, 0, 2, 0}, kNow + 16 * 3'600'000LL},
        {"month", {0, 0, 0, 2}, kNow + (16 * 24 + 16) * 3'600'000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Plan({{"a", c.limits}});
        for (std::int64_t at : {first, kNow - 60'000}) {
            const std::int64_t id = store().AddMessage(Request("+491710000001"), at);
            ASSERT_TRUE(store().ClaimNextMessage("a", at));
            ASSERT_TRUE(store().MarkSent(id, {1}, false, at));
        }
        const std::int64_t third = store().AddMessage(Request("+491710000001"), kNow);
        EXPECT_FALSE(store().ClaimNextMessage("a", kNow));
        const std::optional<Message> held = store().GetMessage(third);
        EXPECT_EQ(held->state, MessageState::Queued);
        EXPECT_EQ(held->waiting, "limit");
        EXPECT_EQ(held->nextAttemptAt, c.opens);
        const std::optional<ModemCounts> counts = store().GetModemCounts("a", kNow);
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->lastHour, 2);
        EXPECT_EQ(counts->today, 2);
        EXPECT_EQ(counts->thisMonth, 2);
        EXPECT_EQ(counts->openAt, c.opens);
        EXPECT_FALSE(store().ClaimNextMessage("a", c.opens - 1));
        EXPECT_TRUE(store().ClaimNextMessage("a", c.opens));
    }
}

TEST_P(SqlStoreTest, AModemAtItsLimitLeavesTheMessageToTheOther) {
    Plan({{"a", {0, 1, 0, 0}}, {"b", {}}});
    const std::int64_t one = store().AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow));
    ASSERT_TRUE(store().MarkSent(one, {1}, false, kNow));
    store().AddMessage(Request("+491710000001"), kNow);
    store().AddMessage(Request("+491710000001"), kNow);
    std::map<std::string, int> sent = SendAll({"a", "b"}, kNow + 1);
    EXPECT_EQ(sent["a"], 0);
    EXPECT_EQ(sent["b"], 2);
}

TEST_P(SqlStoreTest, AFailedMessageWhoseOtherModemIsAtItsLimitWaitsForItsPause) {
    Plan({{"a", {}}, {"b", {0, 1, 0, 0}}});
    store().SetModemOnline("a", false);
    const std::int64_t before = store().AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("b", kNow));
    ASSERT_TRUE(store().MarkSent(before, {1}, false, kNow));
    store().SetModemOnline("a", true);
    const std::int64_t id = store().AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow + 1));
    ASSERT_TRUE(store().Requeue(id, "SIM busy", kNow + 10'000));
    EXPECT_FALSE(store().ClaimNextMessage("b", kNow + 2));
    const std::optional<Message> waiting = store().GetMessage(id);
    EXPECT_EQ(waiting->waiting, "");
    EXPECT_EQ(waiting->nextAttemptAt, kNow + 10'000);
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow + 9'999));
    EXPECT_TRUE(store().ClaimNextMessage("a", kNow + 10'000));
}

TEST_P(SqlStoreTest, NotBeforeSendAtAndNeverAfterExpiresAt) {
    OutgoingRequest later = Request("+491710000001");
    later.sendAt = kNow + 60'000;
    const std::int64_t scheduled = store().AddMessage(later, kNow);
    OutgoingRequest brief = Request("+491710000002");
    brief.expiresAt = kNow + 1000;
    const std::int64_t expiring = store().AddMessage(brief, kNow);
    EXPECT_EQ(store().GetMessage(scheduled)->waiting, "send_at");
    EXPECT_EQ(store().GetMessage(scheduled)->nextAttemptAt, kNow + 60'000);
    EXPECT_EQ(store().GetNextDueAt(""), std::optional<std::int64_t>(0));  // the other, now
    // Past its expiry the other is never claimed, and expires.
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow + 1000));
    EXPECT_EQ(StateOf(expiring), MessageState::Expired);
    EXPECT_EQ(store().GetNextDueAt(""), std::optional<std::int64_t>(kNow + 60'000));
    EXPECT_EQ(store().ExpireMessages(kNow + 2000), 0);
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow + 59'999));
    const std::optional<Message> claimed = store().ClaimNextMessage("a", kNow + 60'000);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, scheduled);
    EXPECT_EQ(claimed->request.sendAt, kNow + 60'000);
    EXPECT_FALSE(store().GetNextDueAt(""));
}

TEST_P(SqlStoreTest, ExpiryWithoutAClaim) {
    OutgoingRequest brief = Request("+491710000002");
    brief.expiresAt = kNow + 1000;
    const std::int64_t id = store().AddMessage(brief, kNow);
    EXPECT_EQ(store().ExpireMessages(kNow + 999), 0);
    EXPECT_EQ(store().ExpireMessages(kNow + 1000), 1);
    const std::optional<Message> expired = store().GetMessage(id);
    EXPECT_EQ(expired->state, MessageState::Expired);
    EXPECT_EQ(expired->error, "not sent before its expires_at");
}

TEST_P(SqlStoreTest, OnlyAQueuedMessageIsCancelled) {
    const std::int64_t id = store().AddMessage(Request("+491710000001"), kNow);
    const std::int64_t sending = store().AddMessage(Request("+491710000002"), kNow);
    MessageState state = MessageState::Queued;
    EXPECT_EQ(store().CancelMessage(id, state), ChangeResult::Done);
    EXPECT_EQ(StateOf(id), MessageState::Cancelled);
    const std::optional<Message> claimed = store().ClaimNextMessage("a", kNow);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, sending);
    EXPECT_EQ(store().CancelMessage(sending, state), ChangeResult::WrongState);
    EXPECT_EQ(state, MessageState::Sending);
    EXPECT_EQ(store().CancelMessage(id, state), ChangeResult::WrongState);
    EXPECT_EQ(state, MessageState::Cancelled);
    EXPECT_EQ(store().CancelMessage(999, state), ChangeResult::NotFound);
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow));
}

TEST_P(SqlStoreTest, OnlyAnUnknownOrFailedMessageIsSentAgain) {
    OutgoingRequest request = Request("+491710000001");
    request.modem = "a";
    request.validityMinutes = 60;
    request.validityText = "60m";
    request.flash = true;
    const std::int64_t id = store().AddMessage(request, kNow);
    MessageState state = MessageState::Queued;
    std::int64_t again = 0;
    EXPECT_EQ(store().ResendMessage(id, kNow, state, again), ChangeResult::WrongState);
    EXPECT_EQ(state, MessageState::Queued);
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow));
    ASSERT_TRUE(store().MarkUnknown(id, "cut", {}, true, kNow));
    ASSERT_EQ(store().ResendMessage(id, kNow + 5, state, again), ChangeResult::Done);
    const std::optional<Message> copy = store().GetMessage(again);
    ASSERT_TRUE(copy);
    EXPECT_NE(again, id);
    EXPECT_EQ(copy->state, MessageState::Queued);
    EXPECT_EQ(copy->resendOf, id);
    EXPECT_EQ(copy->request.text, "Grüße");
    EXPECT_EQ(copy->request.modem, "a");
    EXPECT_EQ(copy->request.flash, std::optional<bool>(true));
    EXPECT_EQ(copy->request.validityMinutes, std::optional<int>(60));
    EXPECT_EQ(copy->request.validityText, "60m");  // as it was written, not "1h"
    EXPECT_EQ(store().GetMessage(id)->request.validityText, "60m");
    EXPECT_EQ(copy->createdAt, kNow + 5);
    EXPECT_EQ(StateOf(id), MessageState::Unknown);
    EXPECT_EQ(store().ResendMessage(999, kNow, state, again), ChangeResult::NotFound);
}

TEST_P(SqlStoreTest, AnIdempotencyKeyQueuesOnceADay) {
    const AddedMessage first = store().AddMessageOnce(Request("+491710000001"), "k1", "f1", kNow);
    ASSERT_GT(first.id, 0);
    EXPECT_FALSE(first.repeated);
    const AddedMessage again =
        store().AddMessageOnce(Request("+491710000001"), "k1", "f1", kNow + 1000);
    EXPECT_TRUE(again.repeated);
    EXPECT_EQ(again.id, first.id);
    const AddedMessage other =
        store().AddMessageOnce(Request("+491710000002"), "k1", "f2", kNow + 1000);
    EXPECT_TRUE(other.conflict);
    EXPECT_EQ(other.id, -1);
    EXPECT_EQ(store().ListMessages(std::nullopt, 0, 10).size(), 1u);
    // A day later the key is free again.
    const AddedMessage later =
        store().AddMessageOnce(Request("+491710000002"), "k1", "f2", kNow + 86'400'000);
    EXPECT_FALSE(later.repeated);
    EXPECT_FALSE(later.conflict);
    EXPECT_GT(later.id, first.id);
}

// Eight workers claiming and recording at once share transactions (group commit): every
// message is taken by one of them, once, and each is sent when its record returns.
TEST_P(SqlStoreTest, ConcurrentClaimsAndRecordsTakeEachMessageOnce) {
    constexpr int kMessages = 80;
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_GT(store().AddMessage(Request("+491710000001"), kNow), 0);
    }
    std::mutex mutex;
    std::map<std::int64_t, int> taken;
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&, w] {
            const std::string modem = "m" + std::to_string(w);
            while (const std::optional<Message> message = store().ClaimNextMessage(modem, kNow)) {
                EXPECT_TRUE(store().MarkSent(message->id, {w}, false, kNow + 1));
                std::lock_guard<std::mutex> lock(mutex);
                ++taken[message->id];
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kMessages));
    for (const auto& [id, times] : taken) {
        EXPECT_EQ(times, 1) << id;
        EXPECT_EQ(StateOf(id), MessageState::Sent) << id;
    }
}

// A modem that asks is not held back by the turn of one that is busy sending (with a full
// queue every worker would wait for its turn); among equals the one asking takes it; one that
// sent fewer keeps its turn, and a claim that leaves it one wakes the workers (at most every
// few tens of milliseconds).
TEST_P(SqlStoreTest, TheModemAskingTakesWhatNoFreeModemThatSentFewerCanTake) {
    int wakes = 0;
    store().SetWakeOnPass([&wakes] { ++wakes; });
    Plan({{"a", {}}, {"b", {}}, {"c", {}}});
    for (int i = 0; i < 3; ++i) {
        store().AddMessage(Request("+491710000001"), kNow);
    }
    const std::optional<Message> first = store().ClaimNextMessage("a", kNow);
    ASSERT_TRUE(first);
    const std::optional<Message> second = store().ClaimNextMessage("b", kNow);
    ASSERT_TRUE(second);
    // a sent one and is free again; c sent none and is free: the one message due is its turn.
    ASSERT_TRUE(store().MarkSent(first->id, {1}, false, kNow));
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow));
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow));
    EXPECT_EQ(wakes, 1);
    // Two due: c is left the older, and a takes the newer rather than wait.
    const std::int64_t newer = store().AddMessage(Request("+491710000001"), kNow);
    const std::optional<Message> fourth = store().ClaimNextMessage("a", kNow);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->id, newer);
    const std::optional<Message> third = store().ClaimNextMessage("c", kNow + 100);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->id, second->id + 1);
    // b and c are sending: a takes the next though it sent the most.
    ASSERT_TRUE(store().MarkSent(fourth->id, {3}, false, kNow + 100));
    store().AddMessage(Request("+491710000001"), kNow + 100);
    const std::optional<Message> fifth = store().ClaimNextMessage("a", kNow + 100);
    ASSERT_TRUE(fifth);
    EXPECT_EQ(wakes, 1);
    // Once b's send is recorded, b (one send) has its turn before a (three).
    ASSERT_TRUE(store().MarkSent(fifth->id, {4}, false, kNow + 100));
    ASSERT_TRUE(store().MarkSent(second->id, {2}, false, kNow + 100));
    store().AddMessage(Request("+491710000001"), kNow + 100);
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow + 200));
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(store().ClaimNextMessage("b", kNow + 200));
}

// What failed on a modem for a reason of that modem waits for another one that may take it,
// though that one is sending now, rather than being tried on the same modem again.
TEST_P(SqlStoreTest, AFailureOfTheModemWaitsForABusyOtherModem) {
    Plan({{"a", {}}, {"b", {}}});
    const std::int64_t first = store().AddMessage(Request("+491710000001"), kNow);
    const std::int64_t second = store().AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(store().ClaimNextMessage("b", kNow));
    ASSERT_TRUE(store().ClaimNextMessage("a", kNow));
    ASSERT_TRUE(store().Requeue(second, "SIM busy", kNow + 10));
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow + 20));
    ASSERT_TRUE(store().MarkSent(first, {1}, false, kNow + 30));
    const std::optional<Message> moved = store().ClaimNextMessage("b", kNow + 30);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->id, second);
}

// A modem busy with a listing or a USSD session is passed over like one that is sending.
TEST_P(SqlStoreTest, AnOccupiedModemIsNotLeftItsTurn) {
    Plan({{"a", {}}, {"b", {}}});
    for (int i = 0; i < 2; ++i) {
        store().AddMessage(Request("+491710000001"), kNow);
    }
    const std::optional<Message> first = store().ClaimNextMessage("a", kNow);
    ASSERT_TRUE(first);
    ASSERT_TRUE(store().MarkSent(first->id, {1}, false, kNow));
    EXPECT_FALSE(store().ClaimNextMessage("a", kNow));  // b sent none: its turn
    store().SetModemOccupied("b", true);
    store().SetModemOccupied("b", true);
    store().SetModemOccupied("b", false);
    EXPECT_TRUE(store().ClaimNextMessage("a", kNow));  // still occupied once
    store().SetModemOccupied("b", false);
    store().AddMessage(Request("+491710000001"), kNow);
    EXPECT_TRUE(store().ClaimNextMessage("b", kNow));
}

// Eight workers, each on its own connection where the backend gives one, claiming at once
// among modems planned alike: each message is taken once, and no worker waits for the turn
// of one that is sending.
TEST_P(SqlStoreTest, ConcurrentWorkersAmongPlannedModemsTakeEachMessageOnce) {
    constexpr int kModems = 8;
    constexpr int kMessages = 5 * kModems;
    std::vector<PlannedModem> modems;
    for (int m = 0; m < kModems; ++m) {
        modems.push_back({"m" + std::to_string(m), ModemLimits{}});
    }
    Plan(modems);
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_GT(store().AddMessage(Request("+491710000001"), kNow), 0);
    }
    std::mutex mutex;
    std::map<std::int64_t, std::string> takenBy;
    std::vector<std::thread> workers;
    for (int w = 0; w < kModems; ++w) {
        workers.emplace_back([&, w] {
            const CStoreLease lease = store().LeaseConnection();
            const std::string modem = "m" + std::to_string(w);
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (takenBy.size() == static_cast<std::size_t>(kMessages)) {
                        return;
                    }
                }
                // Not this modem's turn (a free one has it): another one's claim comes first.
                const std::optional<Message> message = store().ClaimNextMessage(modem, kNow);
                if (!message) {
                    std::this_thread::yield();
                    continue;
                }
                EXPECT_TRUE(store().MarkSent(message->id, {w}, false, kNow));
                std::lock_guard<std::mutex> lock(mutex);
                EXPECT_TRUE(takenBy.emplace(message->id, modem).second) << message->id;
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    ASSERT_EQ(takenBy.size(), static_cast<std::size_t>(kMessages));
    for (const auto& [id, modem] : takenBy) {
        EXPECT_EQ(StateOf(id), MessageState::Sent) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlStoreTest, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace atsms::smsd
