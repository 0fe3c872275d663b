#include "atsmsd/ModemWorker.h"

#include <atsms/ErrorCodes.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <sstream>
#include <thread>

#include "atsmsd/SqliteStore.h"

namespace atsms::smsd {
namespace {

constexpr std::int64_t kStart = 1'800'000'000'000;

// The modem as the worker sees it: scripted connects and sends, a storage of messages.
struct FakeState {
    std::deque<bool> connects;  // results of Connect, true when empty
    std::uint32_t connectError = 0;
    std::deque<SendAttempt> sends;  // results of Send, in order
    std::vector<std::string> sentTexts;
    std::vector<StoredMessage> stored;
    std::vector<int> deleted;  // every deletion asked
    bool deleteFails = false;
    bool listFails = false;
    std::uint32_t error = 0;
    int nextReference = 1;
    int linksMade = 0;
    int interrupts = 0;
    std::deque<std::string> openFailures;  // what DescribeConnectFailure says, per connect
    std::vector<std::string> ussdCodes;    // the USSD codes asked, with their replies
    UssdOutcome ussdOutcome{{UssdAnswer{"Balance 5.00", 0, 15}}, 0};
    std::deque<StoredMessage> handedOver;  // reports that Wait hands over ("+CDS:")
    std::function<void()> onSend;          // called as a send goes out
    std::string operatorName = "26201";    // what ReadNetwork reads
    int signal = 20;
    int networkReadings = 0;
};

// The real store, whose writes can be refused as a full disk refuses them.
class CRefusingStore : public CSqliteStore {
public:
    CRefusingStore() : CSqliteStore(":memory:") {}
    void RefuseWrites(bool refuse) {
        std::lock_guard<std::mutex> lock(Mutex());
        Execute(refuse ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0");
    }
};

class CFakeLink : public IModemLink {
public:
    explicit CFakeLink(FakeState& state) : m_state(state) {}
    bool Connect() override {
        if (m_state.connects.empty()) {
            return true;
        }
        const bool result = m_state.connects.front();
        m_state.connects.pop_front();
        m_state.error = result ? 0 : m_state.connectError;
        return result;
    }
    void Disconnect() override {}
    std::uint32_t GetLastError() const override { return m_state.error; }
    void Identify(ModemStatus& status) override {
        status.model = "fake";
        ReadNetwork(status);
    }
    bool ReadNetwork(ModemStatus& status) override {
        ++m_state.networkReadings;
        status.operatorName = m_state.operatorName;
        status.signal = m_state.signal;
        return true;
    }
    SendAttempt Send(const std::string&, const std::string& text, const SendOptions&) override {
        m_state.sentTexts.push_back(text);
        if (m_state.onSend) {
            m_state.onSend();
        }
        if (m_state.sends.empty()) {
            SendAttempt ok;
            ok.parts = 1;
            ok.references = {m_state.nextReference++};
            return ok;
        }
        SendAttempt attempt = m_state.sends.front();
        m_state.sends.pop_front();
        m_state.error = attempt.error;
        return attempt;
    }
    bool List(std::vector<StoredMessage>& messages) override {
        if (m_state.listFails) {
            m_state.error = atsms::ERR_COMPORT_READ;
            return false;
        }
        messages = m_state.stored;
        return true;
    }
    bool Delete(int index) override {
        m_state.deleted.push_back(index);
        if (m_state.deleteFails) {
            m_state.error = atsms::ERR_CMS_BASE + 321;
            return false;
        }
        auto& stored = m_state.stored;
        stored.erase(std::remove_if(stored.begin(), stored.end(),
                                    [index](const StoredMessage& m) { return m.index == index; }),
                     stored.end());
        return true;
    }
    bool EnableNotifications() override { return true; }
    void Interrupt() override { ++m_state.interrupts; }
    int Wait(std::uint32_t, StoredMessage& report) override {
        if (m_state.handedOver.empty()) {
            return 0;
        }
        report = m_state.handedOver.front();
        m_state.handedOver.pop_front();
        return atsms::NOTIFY_REPORT;
    }
    std::string DescribeConnectFailure() override {
        if (m_state.openFailures.empty()) {
            return std::string();
        }
        const std::string text = m_state.openFailures.front();
        m_state.openFailures.pop_front();
        return text;
    }

    UssdOutcome Ussd(const std::string& code, const std::vector<std::string>& replies) override {
        std::string asked = code;
        for (const std::string& reply : replies) {
            asked += " " + reply;
        }
        m_state.ussdCodes.push_back(asked);
        return m_state.ussdOutcome;
    }

private:
    FakeState& m_state;
};

SendAttempt Failure(std::uint32_t error, std::vector<int> references = {}, bool written = false) {
    SendAttempt attempt;
    attempt.error = error;
    attempt.references = std::move(references);
    attempt.pduWritten = written;
    return attempt;
}

class ModemWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_store.Open());
        m_modem.port = "/dev/a";
        m_policy.attempts = 3;
        m_policy.retryDelayMs = 1000;
        m_policy.retryMaxDelayMs = 4000;
        m_pWorker = std::make_unique<CModemWorker>(
            m_modem, m_policy, m_store, m_board, m_log, m_wakeup,
            [this] {
                ++m_fake.linksMade;
                return std::make_unique<CFakeLink>(m_fake);
            },
            [this] { return m_llNow; });
    }

    std::int64_t Queue(const std::string& text) {
        OutgoingRequest request;
        request.to = "+491710000001";
        request.text = text;
        request.statusReport = true;
        return m_store.AddMessage(request, m_llNow);
    }

    Message Get(std::int64_t id) { return *m_store.GetMessage(id); }

    FakeState m_fake;
    CRefusingStore m_store;
    ModemConfig m_modem;
    WorkerPolicy m_policy;
    CModemBoard m_board{{"/dev/a"}};
    std::ostringstream m_logText;
    CLog m_log{m_logText, false};
    CWakeup m_wakeup;
    std::int64_t m_llNow = kStart;
    std::unique_ptr<CModemWorker> m_pWorker;
};

// When the worker looks at the queue again unless woken, on the virtual clock: never without
// work (only the longest wait, with a listing set far off), else when the earliest due work
// for this modem comes.
TEST_F(ModemWorkerTest, LooksAgainOnlyWhenWorkComesDue) {
    m_modem.pollMs = 3'600'000;
    m_store.SetSendPlan({{{"/dev/a", {3000, 0, 0, 0}}}, {}});
    const auto worker = [this] {
        return std::make_unique<CModemWorker>(
            m_modem, m_policy, m_store, m_board, m_log, m_wakeup,
            [this] { return std::make_unique<CFakeLink>(m_fake); }, [this] { return m_llNow; });
    };
    const auto request = [](std::int64_t sendAt, std::int64_t expiresAt, const char* modem) {
        OutgoingRequest r;
        r.to = "+491710000001";
        r.text = "x";
        r.sendAt = sendAt;
        r.expiresAt = expiresAt;
        r.modem = modem;
        return r;
    };
    struct Case {
        const char* what;
        OutgoingRequest queued;
        std::int64_t lookAt;
    };
    const std::vector<Case> cases = {
        {"nothing queued", {}, kStart + 60'000},
        {"another modem's message", request(0, 0, "b"), kStart + 60'000},
        {"a send_at", request(kStart + 5000, 0, ""), kStart + 5000},
        {"an expiry before the send_at", request(kStart + 9000, kStart + 7000, ""), kStart + 7000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<CModemWorker> w = worker();
        ASSERT_TRUE(w->Connect());
        ASSERT_TRUE(w->ReceiveStored());
        if (!c.queued.to.empty()) {
            ASSERT_GT(m_store.AddMessage(c.queued, m_llNow), 0);
        }
        EXPECT_FALSE(w->SendNext());
        EXPECT_EQ(w->NextLookAt(), c.lookAt);
        for (const Message& m : m_store.ListMessages(MessageState::Queued, 0, 10)) {
            MessageState state;
            m_store.CancelMessage(m.id, state);
        }
    }

    // A retry, and the limit's opening after a send (one per 3 s).
    const std::unique_ptr<CModemWorker> w = worker();
    ASSERT_TRUE(w->Connect());
    ASSERT_TRUE(w->ReceiveStored());
    m_fake.sends = {Failure(atsms::ERR_CMS_BASE + 38, {}, true)};
    const std::int64_t retried = Queue("retried");
    EXPECT_TRUE(w->SendNext());
    EXPECT_EQ(Get(retried).state, MessageState::Queued);
    EXPECT_EQ(w->NextLookAt(), Get(retried).nextAttemptAt);
    m_llNow = Get(retried).nextAttemptAt;
    EXPECT_TRUE(w->SendNext());
    Queue("limited");
    EXPECT_FALSE(w->SendNext());
    EXPECT_EQ(w->NextLookAt(), m_llNow + 3000);
}

// Work that comes (a message queued: the API notifies; a modem coming up) ends the wait on the
// modem at once instead of a poll finding it.
TEST_F(ModemWorkerTest, WorkInterruptsTheWaitOnTheModem) {
    ASSERT_TRUE(m_pWorker->Connect());
    EXPECT_TRUE(m_wakeup.Wait(0));  // a modem coming up is news for the others
    const int before = m_fake.interrupts;
    m_wakeup.Notify();
    EXPECT_EQ(m_fake.interrupts, before + 1);
    m_wakeup.Stop();
    EXPECT_EQ(m_fake.interrupts, before + 2);
}

TEST_F(ModemWorkerTest, SendsInQueueOrderAndKeepsReferences) {
    ASSERT_TRUE(m_pWorker->Connect());
    const std::int64_t first = Queue("one");
    const std::int64_t second = Queue("two");
    m_fake.nextReference = 200;
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_FALSE(m_pWorker->SendNext());
    EXPECT_EQ(m_fake.sentTexts, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Get(first).state, MessageState::Sent);
    EXPECT_EQ(Get(first).sentParts.at(0).reference, 200);
    EXPECT_EQ(Get(second).sentParts.at(0).reference, 201);
    EXPECT_TRUE(m_board.Snapshot()[0].connected);
    EXPECT_EQ(m_board.Snapshot()[0].model, "fake");
}

// A send's record and the claim of the next message are one write: the next one is committed
// as sending then, and it is the only one that is sending and not yet written.
TEST_F(ModemWorkerTest, ASendIsRecordedWithTheClaimOfTheNext) {
    ASSERT_TRUE(m_pWorker->Connect());
    const std::int64_t first = Queue("one");
    const std::int64_t second = Queue("two");
    const std::int64_t third = Queue("three");
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_EQ(m_fake.sentTexts, std::vector<std::string>{"one"});
    EXPECT_EQ(Get(first).state, MessageState::Sent);
    EXPECT_EQ(Get(second).state, MessageState::Sending);
    EXPECT_EQ(Get(third).state, MessageState::Queued);
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_EQ(Get(second).state, MessageState::Sent);
    EXPECT_EQ(Get(third).state, MessageState::Sending);
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_FALSE(m_pWorker->SendNext());
    EXPECT_EQ(m_fake.sentTexts, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(Get(third).state, MessageState::Sent);
}

TEST_F(ModemWorkerTest, AClaimedMessageThatWasNotSentGoesBackToTheQueue) {
    ASSERT_TRUE(m_pWorker->Connect());
    Queue("one");
    const std::int64_t second = Queue("two");
    EXPECT_TRUE(m_pWorker->SendNext());
    ASSERT_EQ(Get(second).state, MessageState::Sending);
    // The store refuses it at first: it stays the worker's, never sent twice.
    m_store.RefuseWrites(true);
    EXPECT_FALSE(m_pWorker->ReleaseHeld());
    m_store.RefuseWrites(false);
    EXPECT_EQ(Get(second).state, MessageState::Sending);
    EXPECT_TRUE(m_pWorker->ReleaseHeld());
    EXPECT_EQ(Get(second).state, MessageState::Queued);
    EXPECT_EQ(Get(second).attempts, 0);
    EXPECT_TRUE(m_pWorker->ReleaseHeld());  // nothing held
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_FALSE(m_pWorker->SendNext());
    EXPECT_EQ(m_fake.sentTexts, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Get(second).state, MessageState::Sent);
}

TEST_F(ModemWorkerTest, PassingErrorsWaitThenFailAfterTheAttempts) {
    ASSERT_TRUE(m_pWorker->Connect());
    const std::int64_t id = Queue("x");
    m_fake.sends = {Failure(atsms::ERR_CMS_BASE + 38, {}, true),
                    Failure(atsms::ERR_CMS_BASE + 38, {}, true),
                    Failure(atsms::ERR_CMS_BASE + 38, {}, true)};
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_EQ(Get(id).state, MessageState::Queued);
    EXPECT_EQ(Get(id).nextAttemptAt, kStart + 1000);
    EXPECT_FALSE(m_pWorker->SendNext());  // not due yet
    m_llNow += 1000;
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_EQ(Get(id).nextAttemptAt, kStart + 1000 + 2000);
    m_llNow += 2000;
    EXPECT_TRUE(m_pWorker->SendNext());
    const Message failed = Get(id);
    EXPECT_EQ(failed.state, MessageState::Failed);
    EXPECT_NE(failed.error.find("+CMS ERROR: 38"), std::string::npos) << failed.error;
    EXPECT_EQ(m_fake.sentTexts.size(), 3u);
}

TEST_F(ModemWorkerTest, LastingErrorsFailAtOnce) {
    ASSERT_TRUE(m_pWorker->Connect());
    const std::int64_t id = Queue("x");
    m_fake.sends = {Failure(atsms::ERR_CMS_BASE + 21, {}, true)};
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_EQ(Get(id).state, MessageState::Failed);
    m_llNow += 1'000'000;
    EXPECT_FALSE(m_pWorker->SendNext());
    EXPECT_EQ(m_fake.sentTexts.size(), 1u);
}

TEST_F(ModemWorkerTest, ACutOffSendIsUnknownAndNotSentAgain) {
    ASSERT_TRUE(m_pWorker->Connect());
    const std::int64_t id = Queue("x");
    m_fake.sends = {Failure(atsms::ERR_COMPORT_READ, {7}, true)};
    EXPECT_FALSE(m_pWorker->SendNext());  // the modem went away
    EXPECT_FALSE(m_pWorker->IsConnected());
    const Message unknown = Get(id);
    EXPECT_EQ(unknown.state, MessageState::Unknown);
    EXPECT_EQ(unknown.sentParts.size(), 1u);
    ASSERT_TRUE(m_pWorker->Connect());
    m_llNow += 1'000'000;
    EXPECT_FALSE(m_pWorker->SendNext());
    EXPECT_EQ(m_fake.sentTexts.size(), 1u);
}

TEST_F(ModemWorkerTest, ARefusedPinStopsTheModem) {
    m_fake.connects = {false};
    m_fake.connectError = atsms::ERR_PIN_REFUSED;
    EXPECT_FALSE(m_pWorker->Connect());
    EXPECT_TRUE(m_pWorker->IsStopped());
    const ModemStatus status = m_board.Snapshot()[0];
    EXPECT_TRUE(status.stopped);
    EXPECT_FALSE(status.stopReason.empty());
    // Not tried again, so the SIM loses no more tries.
    EXPECT_FALSE(m_pWorker->Connect());
    EXPECT_TRUE(m_fake.connects.empty());
}

TEST_F(ModemWorkerTest, AWrongPinIsRememberedAcrossStarts) {
    m_fake.connects = {false};
    m_fake.connectError = atsms::ERR_CME_BASE + 16;  // the SIM's answer to a wrong PIN
    m_pWorker->SetPinFingerprint("pin:1");
    EXPECT_FALSE(m_pWorker->Connect());
    EXPECT_TRUE(m_pWorker->IsStopped());
    ASSERT_TRUE(m_store.GetModemRefusal("/dev/a", "pin:1"));

    // A worker of the next start, with the same PIN file, does not even connect.
    m_fake.connects = {true};
    auto connected = [this](const std::string& fingerprint) {
        CModemWorker worker(
            m_modem, m_policy, m_store, m_board, m_log, m_wakeup,
            [this] { return std::make_unique<CFakeLink>(m_fake); }, [this] { return m_llNow; });
        worker.SetPinFingerprint(fingerprint);
        return worker.Connect();
    };
    EXPECT_FALSE(connected("pin:1"));
    EXPECT_EQ(m_fake.connects.size(), 1u);
    // A PIN file written again is tried.
    EXPECT_TRUE(connected("pin:2"));
    EXPECT_TRUE(m_fake.connects.empty());
}

TEST_F(ModemWorkerTest, AnUnreachableModemIsNoStop) {
    m_fake.connects = {false, true};
    m_fake.connectError = atsms::ERR_COMPORT_NOT_AVAILABLE;
    EXPECT_FALSE(m_pWorker->Connect());
    EXPECT_FALSE(m_pWorker->IsStopped());
    EXPECT_FALSE(m_board.Snapshot()[0].lastError.empty());
    EXPECT_TRUE(m_pWorker->Connect());
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(ModemWorkerTest, AConnectFailureIsLoggedOncePerCauseAndShown) {
    m_fake.connects = {false, false, false, false, false, true, false};
    m_fake.connectError = atsms::ERR_COMPORT_NOT_AVAILABLE;
    m_fake.openFailures = {"there is no device /dev/a",
                           "there is no device /dev/a",
                           "no permission to use /dev/a",
                           "no permission to use /dev/a",
                           "there is no device /dev/a",
                           "",
                           ""};
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_FALSE(m_pWorker->Connect());
        if (attempt == 2) {
            EXPECT_EQ(m_board.Snapshot()[0].lastError, "no permission to use /dev/a");
        }
    }
    EXPECT_EQ(m_board.Snapshot()[0].lastError, "there is no device /dev/a");
    const std::string log = m_logText.str();
    EXPECT_EQ(Count(log, "modem /dev/a: cannot connect: there is no device /dev/a"), 2u) << log;
    EXPECT_EQ(Count(log, "modem /dev/a: cannot connect: no permission to use /dev/a"), 1u) << log;
    // After a connection, the same cause is news again; without a diagnosis, the error code.
    ASSERT_TRUE(m_pWorker->Connect());
    m_fake.connectError = atsms::ERR_MODEM_NOT_AVAILABLE;
    EXPECT_FALSE(m_pWorker->Connect());
    EXPECT_EQ(Count(m_logText.str(), "modem /dev/a: cannot connect: error 2"), 1u);
}

StoredMessage Deliver(int index, const std::string& text, const std::string& pdu, int part = -1,
                      int total = -1) {
    StoredMessage message;
    message.index = index;
    message.type = 0;
    message.sender = "+4930123456";
    message.text = text;
    message.serviceCentreTime = "2026-12-24T07:00:00+01:00";
    message.concatReference = total > 0 ? 9 : -1;
    message.concatPart = part;
    message.concatTotal = total;
    message.pdu = pdu;
    return message;
}

TEST_F(ModemWorkerTest, ReceivedMessagesAreStoredThenDeleted) {
    ASSERT_TRUE(m_pWorker->Connect());
    StoredMessage unreadable;
    unreadable.index = 3;
    unreadable.pdu = "BROKEN";
    m_fake.stored = {Deliver(1, "Hello ", "A", 1, 2), unreadable, Deliver(4, "world", "B", 2, 2),
                     Deliver(5, "single", "C")};
    m_fake.deleteFails = true;
    ASSERT_TRUE(m_pWorker->ReceiveStored());
    // The unreadable one stays; it holds up nothing.
    EXPECT_EQ(m_fake.deleted, (std::vector<int>{1, 4, 5}));
    const std::vector<InboxMessage> inbox = m_store.ListInbox(0, 10);
    ASSERT_EQ(inbox.size(), 2u);
    EXPECT_EQ(inbox[0].text, "Hello world");
    EXPECT_EQ(inbox[1].text, "single");
    // Listed again where they were (the deletion did not take): stored once.
    m_fake.deleteFails = false;
    ASSERT_TRUE(m_pWorker->ReceiveStored());
    EXPECT_EQ(m_store.ListInbox(0, 10).size(), 2u);
    EXPECT_EQ(m_fake.stored.size(), 1u);
}

TEST_F(ModemWorkerTest, IdenticalMessagesAreDifferentMessages) {
    ASSERT_TRUE(m_pWorker->Connect());
    // Same sender, text and time stamp, so the same PDU, at three places.
    m_fake.stored = {Deliver(1, "same", "P"), Deliver(2, "same", "P"), Deliver(3, "same", "P")};
    ASSERT_TRUE(m_pWorker->ReceiveStored());
    EXPECT_EQ(m_fake.deleted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_store.ListInbox(0, 10).size(), 3u);
    // Once its deletion is confirmed, the place takes a new one, the same again.
    m_fake.stored = {Deliver(1, "same", "P")};
    ASSERT_TRUE(m_pWorker->ReceiveStored());
    EXPECT_EQ(m_store.ListInbox(0, 10).size(), 4u);
    EXPECT_TRUE(m_fake.stored.empty());
}

TEST_F(ModemWorkerTest, StatusReportsMatchTheSentPart) {
    ASSERT_TRUE(m_pWorker->Connect());
    const std::int64_t id = Queue("x");
    m_fake.nextReference = 42;
    ASSERT_TRUE(m_pWorker->SendNext());
    StoredMessage report;
    report.index = 2;
    report.type = 2;
    report.sender = "+491710000001";
    report.reference = 42;
    report.status = 0;
    report.serviceCentreTime = "2026-12-24T07:00:00+01:00";
    m_fake.stored = {report};
    ASSERT_TRUE(m_pWorker->ReceiveStored());
    EXPECT_EQ(Get(id).state, MessageState::Delivered);
    EXPECT_EQ(m_fake.deleted, (std::vector<int>{2}));
}

TEST_F(ModemWorkerTest, AModemSharesTheQueueOnlyWhileItIsConnected) {
    SendPlan plan;
    plan.modems = {{"/dev/a", {}}, {"b", {}}};
    m_store.SetSendPlan(plan);
    m_store.SetModemOnline("b", true);
    // While this modem is not connected, b takes everything.
    const std::int64_t first = Queue("one");
    ASSERT_TRUE(m_store.ClaimNextMessage("b", m_llNow));
    ASSERT_TRUE(m_store.MarkSent(first, {1}, false, m_llNow));
    ASSERT_TRUE(m_pWorker->Connect());
    // Connected, it has sent the fewest: the next is its own.
    const std::int64_t second = Queue("two");
    EXPECT_FALSE(m_store.ClaimNextMessage("b", m_llNow));
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_EQ(Get(second).modem, "/dev/a");
    // Gone again, it takes nothing and b is not held up.
    m_fake.listFails = true;
    EXPECT_FALSE(m_pWorker->ReceiveStored());
    Queue("three");
    Queue("four");
    EXPECT_TRUE(m_store.ClaimNextMessage("b", m_llNow));
}

TEST_F(ModemWorkerTest, ALostListingDisconnects) {
    ASSERT_TRUE(m_pWorker->Connect());
    m_fake.listFails = true;
    EXPECT_FALSE(m_pWorker->ReceiveStored());
    EXPECT_FALSE(m_pWorker->IsConnected());
    EXPECT_FALSE(m_board.Snapshot()[0].connected);
}

TEST_F(ModemWorkerTest, ReconnectsKeepTheOneLink) {
    // The link's modem object remembers a PIN the SIM did not confirm; a link made afresh
    // would enter it again.
    m_fake.connects = {false, true, true};
    m_fake.connectError = atsms::ERR_COMPORT_TIMEOUT;
    EXPECT_FALSE(m_pWorker->Connect());
    EXPECT_TRUE(m_pWorker->Connect());
    m_fake.listFails = true;
    EXPECT_FALSE(m_pWorker->ReceiveStored());
    m_fake.listFails = false;
    EXPECT_TRUE(m_pWorker->Connect());
    EXPECT_EQ(m_fake.linksMade, 1);
}

StoredMessage ReportOf(int index, int reference) {
    StoredMessage report;
    report.index = index;
    report.type = 2;
    report.sender = "+491710000001";
    report.reference = reference;
    report.status = 0;
    report.serviceCentreTime = "2026-12-24T07:00:00+01:00";
    return report;
}

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(ModemWorkerTest, AReportStaysOnTheModemUntilTheStoreCommitsIt) {
    ASSERT_TRUE(m_pWorker->Connect());
    const std::int64_t id = Queue("x");
    m_fake.nextReference = 42;
    ASSERT_TRUE(m_pWorker->SendNext());
    m_fake.stored = {ReportOf(2, 42), Deliver(3, "hello", "A")};
    m_store.RefuseWrites(true);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(m_pWorker->ReceiveStored());
        m_llNow += 100;
    }
    EXPECT_TRUE(m_fake.deleted.empty());
    EXPECT_EQ(Get(id).state, MessageState::Sent);
    m_store.RefuseWrites(false);
    ASSERT_TRUE(m_pWorker->ReceiveStored());
    EXPECT_EQ(m_fake.deleted, (std::vector<int>{2, 3}));
    EXPECT_EQ(Get(id).state, MessageState::Delivered);
    EXPECT_EQ(m_store.ListInbox(0, 10).size(), 1u);
    // One line when the failure began, one when it ended; not one per attempt.
    const std::string log = m_logText.str();
    EXPECT_EQ(CountOf(log, "error database: attempt to write a readonly database"), 1) << log;
    EXPECT_EQ(CountOf(log, "database: writable again after 100 failed write(s)"), 1) << log;
}

TEST_F(ModemWorkerTest, AnOutcomeTheStoreRefusedIsRecordedWhenItTakesItAgain) {
    ASSERT_TRUE(m_pWorker->Connect());
    const std::int64_t first = Queue("one");
    const std::int64_t second = Queue("two");
    m_fake.nextReference = 42;
    // The disk fills while the PDU goes out.
    m_fake.onSend = [this] { m_store.RefuseWrites(true); };
    EXPECT_TRUE(m_pWorker->SendNext());
    m_fake.onSend = nullptr;
    EXPECT_EQ(Get(first).state, MessageState::Sending);
    // Its report, stored and handed over, waits too; nothing more is claimed meanwhile.
    m_fake.stored = {ReportOf(7, 42)};
    m_fake.handedOver = {ReportOf(-1, 42)};
    EXPECT_TRUE(m_pWorker->WaitForModem(25));
    ASSERT_TRUE(m_pWorker->ReceiveStored());
    m_store.RefuseWrites(false);
    EXPECT_FALSE(m_pWorker->SendNext());  // the pause before the next try
    EXPECT_TRUE(m_fake.deleted.empty());
    EXPECT_EQ(m_fake.sentTexts, (std::vector<std::string>{"one"}));
    m_llNow += 1000;
    EXPECT_TRUE(m_pWorker->SendNext());
    EXPECT_EQ(m_fake.sentTexts, (std::vector<std::string>{"one", "two"}));
    const Message recorded = Get(first);
    EXPECT_EQ(recorded.state, MessageState::Delivered);
    EXPECT_EQ(recorded.sentParts.at(0).reference, 42);
    EXPECT_EQ(Get(second).state, MessageState::Sent);
    // The stored copy is read again and deleted: it matches nothing more.
    ASSERT_TRUE(m_pWorker->ReceiveStored());
    EXPECT_EQ(m_fake.deleted, (std::vector<int>{7}));
    EXPECT_EQ(CountOf(m_logText.str(), "error database:"), 1) << m_logText.str();
}

TEST_F(ModemWorkerTest, AFailureTheStoreRefusedIsRecordedLater) {
    ASSERT_TRUE(m_pWorker->Connect());
    const std::int64_t id = Queue("x");
    m_fake.sends = {Failure(atsms::ERR_CMS_BASE + 21, {}, true)};
    m_fake.onSend = [this] { m_store.RefuseWrites(true); };
    EXPECT_TRUE(m_pWorker->SendNext());
    m_fake.onSend = nullptr;
    m_store.RefuseWrites(false);
    m_llNow += 1000;
    EXPECT_FALSE(m_pWorker->SendNext());
    EXPECT_EQ(Get(id).state, MessageState::Failed);
    EXPECT_EQ(m_fake.sentTexts.size(), 1u);
}

TEST(OptionsFor, TheMessageOverTheModem) {
    ModemConfig modem;
    modem.statusReport = true;
    modem.validityMinutes = 60;
    modem.encoding = 2;
    OutgoingRequest request;
    SendOptions options = OptionsFor(request, modem);
    EXPECT_TRUE(options.statusReport);
    EXPECT_FALSE(options.flash);
    EXPECT_EQ(options.validityMinutes, 60);
    EXPECT_EQ(options.encoding, 2);
    request.statusReport = false;
    request.flash = true;
    request.validityMinutes = 5;
    options = OptionsFor(request, modem);
    EXPECT_FALSE(options.statusReport);
    EXPECT_TRUE(options.flash);
    EXPECT_EQ(options.validityMinutes, 5);
}

TEST_F(ModemWorkerTest, UssdRequestsAreRunBetweenSends) {
    m_modem.name = "a";
    CUssdDesk desk;
    CModemWorker worker(
        m_modem, m_policy, m_store, m_board, m_log, m_wakeup,
        [this] { return std::make_unique<CFakeLink>(m_fake); }, [this] { return m_llNow; });
    worker.SetUssdDesk(&desk);
    EXPECT_FALSE(worker.ServeUssd());  // not connected, nothing asked
    ASSERT_TRUE(worker.Connect());
    EXPECT_FALSE(worker.ServeUssd());
    std::optional<UssdOutcome> outcome;
    std::thread api([&] { outcome = desk.Ask("a", "*123#", {"1", "2"}, 10'000); });
    while (!worker.ServeUssd()) {
        std::this_thread::yield();
    }
    api.join();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->answers.at(0).text, "Balance 5.00");
    EXPECT_EQ(m_fake.ussdCodes, std::vector<std::string>{"*123# 1 2"});
    EXPECT_FALSE(worker.CheckBalance());  // no balance code
}

TEST_F(ModemWorkerTest, TheBalanceCodeRunsOnItsScheduleAndShowsOnTheBoard) {
    m_modem.balanceCode = "*100#";
    m_modem.balanceIntervalMs = 3'600'000;
    CModemWorker worker(
        m_modem, m_policy, m_store, m_board, m_log, m_wakeup,
        [this] { return std::make_unique<CFakeLink>(m_fake); }, [this] { return m_llNow; });
    ASSERT_TRUE(worker.Connect());
    EXPECT_TRUE(worker.CheckBalance());  // at once after the first connection
    ModemStatus status = m_board.Snapshot().at(0);
    EXPECT_EQ(status.balanceText, "Balance 5.00");
    EXPECT_EQ(status.balanceStatus, 0);
    EXPECT_EQ(status.balanceAt, kStart);
    m_llNow += 3'599'000;
    EXPECT_FALSE(worker.CheckBalance());
    // A failure keeps the last answer and shows its error.
    m_fake.ussdOutcome = UssdOutcome{{}, atsms::ERR_USSD_NO_ANSWER};
    m_llNow += 1'000;
    EXPECT_TRUE(worker.CheckBalance());
    status = m_board.Snapshot().at(0);
    EXPECT_EQ(status.balanceText, "Balance 5.00");
    EXPECT_EQ(status.balanceAt, kStart);
    EXPECT_EQ(status.balanceError, atsms::ERR_USSD_NO_ANSWER);
    EXPECT_EQ(m_fake.ussdCodes, (std::vector<std::string>{"*100#", "*100#"}));
}

// The operator and the signal on the board follow the modem while it stays connected: read
// again every minute, the wait on the modem ending for it, and only then.
TEST_F(ModemWorkerTest, TheNetworkOnTheBoardIsReadAgainEveryMinute) {
    m_modem.pollMs = 3'600'000;
    CModemWorker worker(
        m_modem, m_policy, m_store, m_board, m_log, m_wakeup,
        [this] { return std::make_unique<CFakeLink>(m_fake); }, [this] { return m_llNow; });
    ASSERT_TRUE(worker.Connect());
    ASSERT_TRUE(worker.ReceiveStored());
    EXPECT_EQ(m_board.Snapshot().at(0).signal, 20);
    EXPECT_EQ(m_fake.networkReadings, 1);
    EXPECT_EQ(worker.NextLookAt(), kStart + 60'000);
    m_fake.signal = 7;
    m_fake.operatorName = "";  // no longer registered
    m_llNow += 59'999;
    EXPECT_FALSE(worker.RefreshNetwork());
    EXPECT_EQ(m_board.Snapshot().at(0).signal, 20);
    m_llNow += 1;
    EXPECT_TRUE(worker.RefreshNetwork());
    const ModemStatus status = m_board.Snapshot().at(0);
    EXPECT_EQ(status.signal, 7);
    EXPECT_EQ(status.operatorName, "");
    EXPECT_EQ(m_fake.networkReadings, 2);
    EXPECT_EQ(worker.NextLookAt(), m_llNow + 60'000);
}

}  // namespace
}  // namespace atsms::smsd
