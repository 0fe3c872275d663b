#include "atsmsd/PgStore.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "PostgresDatabase.h"
#include "atsmsd/ReportMatching.h"

namespace atsms::smsd {
namespace {

constexpr std::int64_t kNow = 1'800'000'000'000;

OutgoingRequest Request(const std::string& to, const std::string& text = "Grüße") {
    OutgoingRequest request;
    request.to = to;
    request.text = text;
    request.statusReport = true;
    return request;
}

StatusReport Report(const std::string& modem, int reference, const std::string& to, std::int64_t at,
                    int status = 0) {
    StatusReport report;
    report.modem = modem;
    report.reference = reference;
    report.recipient = to;
    report.serviceCentreTime = at;
    report.status = status;
    return report;
}

ReceivedPart Part(const std::string& modem, const std::string& pdu, const std::string& text,
                  int part = -1, int total = -1) {
    ReceivedPart received;
    received.modem = modem;
    received.sender = "+4930123456";
    received.text = text;
    received.serviceCentreTime = "2026-12-24T06:00:00+00:00";
    received.concatReference = total > 0 ? 77 : -1;
    received.concatPart = part;
    received.concatTotal = total;
    received.pdu = pdu;
    return received;
}

MessageState StateOfIn(CPgStore& store, std::int64_t id) {
    const std::optional<Message> message = store.GetMessage(id);
    return message ? message->state : MessageState::Queued;
}

// The server ends the backend of a closed or ended connection at once, but not within the
// call: the sweep is asked again until it marks something (a bounded number of round trips,
// no sleep). The count it marked.
int SweepUntilMarked(CPgStore& store, std::int64_t now) {
    int marked = 0;
    for (int i = 0; i < 5000 && marked == 0; ++i) {
        marked = store.MarkInterruptedSends(now);
        if (marked == 0) {
            std::this_thread::yield();
        }
    }
    return marked;
}

// Two services, east and west, on one fresh database.
class PgStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ATSMS_NEED_POSTGRES(m_database);
        m_east = Open("east");
        m_west = Open("west");
    }

    std::unique_ptr<CPgStore> Open(const std::string& instance) {
        auto store = std::make_unique<CPgStore>(m_database.Url(), instance);
        EXPECT_TRUE(store->Open()) << store->GetLastError();
        return store;
    }

    MessageState StateOf(std::int64_t id) {
        const std::optional<Message> message = m_east->GetMessage(id);
        EXPECT_TRUE(message);
        return message ? message->state : MessageState::Queued;
    }

    test::PostgresDatabase m_database;
    std::unique_ptr<CPgStore> m_east;
    std::unique_ptr<CPgStore> m_west;
};

TEST_F(PgStoreTest, EitherServiceSeesEveryMessageUnderOneId) {
    const std::int64_t first = m_east->AddMessage(Request("+491710000001"), kNow);
    const std::int64_t second = m_west->AddMessage(Request("+491710000002"), kNow);
    ASSERT_GT(first, 0);
    EXPECT_GT(second, first);
    for (CPgStore* store : {m_east.get(), m_west.get()}) {
        const std::vector<Message> all = store->ListMessages(std::nullopt, 0, 10);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].id, first);
        EXPECT_EQ(all[1].request.to, "+491710000002");
        EXPECT_EQ(all[0].request.text, "Grüße");
        EXPECT_EQ(all[0].request.statusReport, std::optional<bool>(true));
        EXPECT_FALSE(all[0].request.flash.has_value());
    }
    EXPECT_EQ(m_east->GetSchemaVersion(), kPgSchemaVersion);
}

TEST_F(PgStoreTest, QueuedSendingSentDeliveredPartByPart) {
    const std::int64_t id = m_west->AddMessage(Request("+491710000001"), kNow);
    const std::optional<Message> claimed = m_east->ClaimNextMessage("/dev/ttyUSB0", kNow);
    ASSERT_TRUE(claimed && claimed->id == id);
    EXPECT_EQ(claimed->state, MessageState::Sending);
    EXPECT_EQ(claimed->modem, "/dev/ttyUSB0");
    EXPECT_FALSE(m_west->ClaimNextMessage("/dev/ttyUSB0", kNow));
    ASSERT_TRUE(m_east->MarkSent(id, {5, 6}, true, kNow + 10)) << m_east->GetLastError();
    EXPECT_FALSE(m_east->MarkSent(id, {5, 6}, true, kNow + 10));  // no longer sending
    EXPECT_EQ(StateOf(id), MessageState::Sent);

    EXPECT_EQ(m_east->ApplyStatusReport(Report("/dev/ttyUSB0", 5, "+491710000001", kNow), kNow),
              id);
    EXPECT_EQ(StateOf(id), MessageState::Sent);  // part 2 still waits
    EXPECT_EQ(
        m_east->ApplyStatusReport(Report("/dev/ttyUSB0", 6, "+491710000001", kNow), kNow + 99), id);
    const std::optional<Message> delivered = m_west->GetMessage(id);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->state, MessageState::Delivered);
    EXPECT_EQ(delivered->deliveredAt, kNow + 99);
    ASSERT_EQ(delivered->sentParts.size(), 2u);
    EXPECT_EQ(delivered->sentParts[1].reference, 6);
    EXPECT_EQ(delivered->sentParts[1].status, 0);
}

TEST_F(PgStoreTest, EndsOfASendAndTheQueueAgain) {
    const struct {
        const char* name;
        bool (*leave)(CPgStore&, std::int64_t);
        MessageState state;
    } cases[] = {
        {"failed",
         [](CPgStore& s, std::int64_t id) { return s.MarkFailed(id, "refused", {}, false, kNow); },
         MessageState::Failed},
        {"unknown",
         [](CPgStore& s, std::int64_t id) { return s.MarkUnknown(id, "cut", {9}, true, kNow); },
         MessageState::Unknown},
        {"queued", [](CPgStore& s, std::int64_t id) { return s.Requeue(id, "busy", kNow + 500); },
         MessageState::Queued},
    };
    for (const auto& c : cases) {
        const std::int64_t id = m_east->AddMessage(Request("+491710000001"), kNow);
        ASSERT_TRUE(m_east->ClaimNextMessage("m", kNow)) << c.name;
        ASSERT_TRUE(c.leave(*m_east, id)) << c.name << ": " << m_east->GetLastError();
        EXPECT_EQ(StateOf(id), c.state) << c.name;
        EXPECT_FALSE(c.leave(*m_east, id)) << c.name << " twice";
        const std::optional<Message> message = m_east->GetMessage(id);
        EXPECT_EQ(message->attempts, 1) << c.name;
    }
    // The requeued one is due at its time, and only then.
    EXPECT_FALSE(m_west->ClaimNextMessage("m", kNow + 499));
    EXPECT_TRUE(m_west->ClaimNextMessage("m", kNow + 500));
}

// The rows that a claim and a record write without reading them go to the server with the
// transaction's next statement or COMMIT: where the server refuses one, the claim or the
// record fails whole and says why, on the first connection and on a leased one alike, and the
// connection goes on.
TEST_F(PgStoreTest, ARowTheServerRefusesFailsItsClaimOrRecordWhole) {
    CPgConnection admin;
    ASSERT_TRUE(admin.Open(m_database.Url())) << admin.GetLastError();
    ASSERT_TRUE(admin.Execute(
        "ALTER TABLE sends ADD CONSTRAINT no_refused_modem CHECK (modem <> 'refused'); "
        "ALTER TABLE message_parts ADD CONSTRAINT no_reference_99 CHECK (reference <> 99)"))
        << admin.GetLastError();
    const auto rowsOf = [&admin](const char* table, std::int64_t id) {
        return admin
            .Query(
                (std::string("SELECT COUNT(*) FROM ") + table + " WHERE message_id = $1").c_str(),
                {std::to_string(id)})
            .GetInt(0, 0);
    };
    const struct {
        const char* name;
        // Whether the write is on a message that "m" claimed.
        bool claimed;
        bool (*refused)(CPgStore&, std::int64_t);
        const char* constraint;
        MessageState state;
    } cases[] = {
        {"a claim's send", false,
         [](CPgStore& s, std::int64_t) { return s.ClaimNextMessage("refused", kNow).has_value(); },
         "no_refused_modem", MessageState::Queued},
        {"a sent message's parts", true,
         [](CPgStore& s, std::int64_t id) {
             return s.MarkSent(id, {5, 99, 7}, true, kNow);
         },
         "no_reference_99", MessageState::Sending},
        {"a part of a send of unknown outcome", true,
         [](CPgStore& s, std::int64_t id) { return s.MarkUnknown(id, "cut", {99}, true, kNow); },
         "no_reference_99", MessageState::Sending},
    };
    for (const bool leased : {false, true}) {
        const CStoreLease lease = leased ? m_east->LeaseConnection() : CStoreLease();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (leased ? ", on a leased connection" : ""));
            const std::int64_t id = m_east->AddMessage(Request("+491710000001"), kNow);
            ASSERT_GT(id, 0) << m_east->GetLastError();
            if (c.claimed) {
                ASSERT_TRUE(m_east->ClaimNextMessage("m", kNow)) << m_east->GetLastError();
            }
            EXPECT_FALSE(c.refused(*m_east, id));
            EXPECT_NE(m_east->GetLastError().find(c.constraint), std::string::npos)
                << m_east->GetLastError();
            EXPECT_EQ(StateOf(id), c.state);
            EXPECT_EQ(rowsOf("sends", id), c.claimed ? 1 : 0);
            EXPECT_EQ(rowsOf("message_parts", id), 0);
            if (!c.claimed) {
                ASSERT_TRUE(m_east->ClaimNextMessage("m", kNow)) << m_east->GetLastError();
            }
            ASSERT_TRUE(m_east->MarkSent(id, {5, 6}, true, kNow)) << m_east->GetLastError();
            EXPECT_EQ(StateOf(id), MessageState::Sent);
            EXPECT_EQ(rowsOf("sends", id), 1);
            EXPECT_EQ(rowsOf("message_parts", id), 2);
        }
    }
}

TEST_F(PgStoreTest, ConcurrentClaimsTakeEachMessageOnce) {
    constexpr int kMessages = 40;
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_GT(m_east->AddMessage(Request("+4917100000" + std::to_string(10 + i)), kNow), 0);
    }
    std::mutex mutex;
    std::multiset<std::int64_t> claimed;
    std::vector<std::thread> workers;
    std::vector<std::unique_ptr<CPgStore>> stores;
    for (int w = 0; w < 4; ++w) {
        stores.push_back(Open(w % 2 == 0 ? "east" : "west"));
    }
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            CPgStore& store = *stores[static_cast<std::size_t>(w)];
            while (std::optional<Message> message =
                       store.ClaimNextMessage("modem" + std::to_string(w), kNow)) {
                store.MarkSent(message->id, {w}, false, kNow);
                std::lock_guard<std::mutex> lock(mutex);
                claimed.insert(message->id);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    ASSERT_EQ(claimed.size(), static_cast<std::size_t>(kMessages));
    EXPECT_EQ(std::set<std::int64_t>(claimed.begin(), claimed.end()).size(), claimed.size());
    EXPECT_EQ(m_east->ListMessages(MessageState::Sent, 0, 100).size(),
              static_cast<std::size_t>(kMessages));
}

TEST_F(PgStoreTest, AMessageAnotherServiceHoldsIsPassedOverNotWaitedFor) {
    const std::int64_t held = m_east->AddMessage(Request("+491710000001"), kNow);
    const std::int64_t next = m_east->AddMessage(Request("+491710000002"), kNow);
    CPgConnection other;
    ASSERT_TRUE(other.Open(m_database.Url()));
    CPgTransaction transaction(other);
    ASSERT_TRUE(
        other.Query("SELECT id FROM messages WHERE id = $1 FOR UPDATE", {std::to_string(held)})
            .Ok());
    const std::optional<Message> claimed = m_west->ClaimNextMessage("m", kNow);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->id, next);
}

TEST_F(PgStoreTest, ASendLeftByAConnectionThatIsGoneBecomesUnknown) {
    const std::int64_t orphan = m_east->AddMessage(Request("+491710000001"), kNow);
    const std::int64_t alive = m_east->AddMessage(Request("+491710000002"), kNow);
    std::unique_ptr<CPgStore> dying = Open("north");
    ASSERT_TRUE(dying->ClaimNextMessage("m", kNow));
    ASSERT_TRUE(m_west->ClaimNextMessage("m", kNow));
    dying.reset();  // its connection closes, as when the service is killed

    const int marked = SweepUntilMarked(*m_east, kNow + 1);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(StateOf(orphan), MessageState::Unknown);
    EXPECT_EQ(StateOf(alive), MessageState::Sending);
    // Never claimed again.
    EXPECT_FALSE(m_east->ClaimNextMessage("m", kNow + 10'000));
    EXPECT_TRUE(m_west->MarkSent(alive, {1}, false, kNow));
}

// Threads that each hold a lease of the store at the same time (so each a connection of
// its own) and take their steps in a fixed order: step(i) runs on thread i, and the next
// step waits until every thread finished the one before.
void InLeasedThreads(CPgStore& store, int threads, int rounds,
                     const std::function<void(int thread, int round)>& step) {
    std::mutex mutex;
    std::condition_variable changed;
    int turn = 0;
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            const CStoreLease lease = store.LeaseConnection();
            for (int round = 0; round < rounds; ++round) {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return turn == round * threads + t; });
                lock.unlock();
                step(t, round);
                lock.lock();
                ++turn;
                changed.notify_all();
            }
        });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
}

std::int64_t ClaimTokenOf(CPgConnection& admin, std::int64_t id) {
    return admin.Query("SELECT claim_token FROM messages WHERE id = $1", {std::to_string(id)})
        .GetInt(0, 0);
}

// Two workers claim on connections of their own, each with its own token: neither sweep, nor
// that of the service's first connection, nor another service's, takes a live sibling's claim
// for cut off, and each thread's failure stays its own to tell.
TEST_F(PgStoreTest, ClaimsOnSiblingConnectionsSurviveEverySweep) {
    const std::int64_t first = m_east->AddMessage(Request("+491710000001"), kNow);
    const std::int64_t second = m_east->AddMessage(Request("+491710000002"), kNow);
    std::vector<std::int64_t> claimed(2, 0);
    std::vector<std::string> errors(2);
    InLeasedThreads(*m_east, 2, 3, [&](int t, int round) {
        const std::size_t i = static_cast<std::size_t>(t);
        if (round == 0) {
            const std::optional<Message> message =
                m_east->ClaimNextMessage("m" + std::to_string(t), kNow);
            claimed[i] = message ? message->id : 0;
        } else if (round == 1) {
            EXPECT_EQ(m_east->MarkInterruptedSends(kNow + 1), 0) << m_east->GetLastError();
            // A failure of this thread's, then the other's, then this one's text.
            EXPECT_FALSE(m_east->MarkSent(900 + t, {1}, false, kNow));
        } else {
            errors[i] = m_east->GetLastError();
        }
    });
    EXPECT_EQ(std::set<std::int64_t>(claimed.begin(), claimed.end()),
              (std::set<std::int64_t>{first, second}));
    EXPECT_EQ(errors[0], "message 900 is not sending");
    EXPECT_EQ(errors[1], "message 901 is not sending");
    CPgConnection admin;
    ASSERT_TRUE(admin.Open(m_database.Url()));
    const std::int64_t token = ClaimTokenOf(admin, first);
    EXPECT_GT(token, 0);
    EXPECT_GT(ClaimTokenOf(admin, second), 0);
    EXPECT_NE(ClaimTokenOf(admin, second), token);

    EXPECT_EQ(m_east->MarkInterruptedSends(kNow + 1), 0) << m_east->GetLastError();
    EXPECT_EQ(m_west->MarkInterruptedSends(kNow + 1), 0) << m_west->GetLastError();
    EXPECT_EQ(StateOf(first), MessageState::Sending);
    EXPECT_EQ(StateOf(second), MessageState::Sending);
    // The leases ended; their connections, kept for the next ones, still hold the claims.
    InLeasedThreads(*m_east, 2, 1, [&](int t, int) {
        EXPECT_TRUE(m_east->MarkSent(claimed[static_cast<std::size_t>(t)], {1}, false, kNow))
            << m_east->GetLastError();
    });
    EXPECT_EQ(StateOf(first), MessageState::Sent);
    EXPECT_EQ(StateOf(second), MessageState::Sent);
}

// A worker's connection that the server ended leaves its claim to the sweep; its sibling's
// stays.
TEST_F(PgStoreTest, AClaimOfAnEndedPooledConnectionIsSwept) {
    m_east->AddMessage(Request("+491710000001"), kNow);
    m_east->AddMessage(Request("+491710000002"), kNow);
    std::vector<std::int64_t> claimed(2, 0);
    InLeasedThreads(*m_east, 2, 1, [&](int t, int) {
        const std::optional<Message> message =
            m_east->ClaimNextMessage("m" + std::to_string(t), kNow);
        claimed[static_cast<std::size_t>(t)] = message ? message->id : 0;
    });
    ASSERT_GT(claimed[0], 0);
    ASSERT_GT(claimed[1], 0);
    CPgConnection admin;
    ASSERT_TRUE(admin.Open(m_database.Url()));
    // The backend that holds the lock of the first claim's token (tokens count per database).
    const CPgResult holder = admin.Query(
        "SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2 AND objid = $1 "
        "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())",
        {std::to_string(ClaimTokenOf(admin, claimed[0]))});
    ASSERT_EQ(holder.Rows(), 1) << admin.GetLastError();
    const std::string pid = holder.GetText(0, 0);
    ASSERT_TRUE(admin.Query("SELECT pg_terminate_backend($1)", {pid}).Ok());
    const int marked = SweepUntilMarked(*m_east, kNow + 1);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(StateOf(claimed[0]), MessageState::Unknown);
    EXPECT_EQ(StateOf(claimed[1]), MessageState::Sending);
}

TEST_F(PgStoreTest, ReportsMatchWithinTheServiceThatSent) {
    // Both machines have a /dev/ttyUSB0, and both modems gave reference 5.
    const std::int64_t eastId = m_east->AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(m_east->ClaimNextMessage("/dev/ttyUSB0", kNow));
    ASSERT_TRUE(m_east->MarkSent(eastId, {5}, true, kNow));
    const std::int64_t westId = m_west->AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(m_west->ClaimNextMessage("/dev/ttyUSB0", kNow));
    ASSERT_TRUE(m_west->MarkSent(westId, {5}, true, kNow));

    EXPECT_EQ(m_west->ApplyStatusReport(Report("/dev/ttyUSB0", 5, "+491710000001", kNow, 70), kNow),
              westId);
    EXPECT_EQ(StateOf(westId), MessageState::Failed);
    EXPECT_EQ(StateOf(eastId), MessageState::Sent);
    EXPECT_EQ(m_west->ApplyStatusReport(Report("/dev/ttyUSB0", 5, "+491710000001", kNow), kNow), 0);
}

TEST_F(PgStoreTest, ReceivedPartsJoinPerServiceAndLandInTheSharedInbox) {
    const HookPlan hooks{true, false};
    StoredPart stored;
    ASSERT_TRUE(
        m_east->StoreReceivedPart(Part("/dev/ttyUSB0", "P2", "world", 2, 2), hooks, kNow, stored));
    EXPECT_EQ(stored.inboxId, 0);
    // The first part on the other service's modem of the same name is another message's.
    ASSERT_TRUE(
        m_west->StoreReceivedPart(Part("/dev/ttyUSB0", "P1", "Hello ", 1, 2), hooks, kNow, stored));
    EXPECT_EQ(stored.inboxId, 0);
    ASSERT_TRUE(
        m_east->StoreReceivedPart(Part("/dev/ttyUSB0", "P1", "Hello ", 1, 2), hooks, kNow, stored));
    ASSERT_GT(stored.inboxId, 0);
    const std::int64_t joined = stored.inboxId;
    ASSERT_TRUE(
        m_east->StoreReceivedPart(Part("/dev/ttyUSB0", "P1", "Hello ", 1, 2), hooks, kNow, stored));
    EXPECT_TRUE(stored.duplicate);

    const std::vector<InboxMessage> inbox = m_west->ListInbox(0, 10);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].id, joined);
    EXPECT_EQ(inbox[0].text, "Hello world");
    EXPECT_EQ(inbox[0].parts, 2);
    // Its hooks run on the service that received it.
    EXPECT_EQ(m_east->ListDueHooks(kNow, 10).size(), 1u);
    EXPECT_TRUE(m_west->ListDueHooks(kNow, 10).empty());
    EXPECT_TRUE(m_east->SetHookDone(joined, HookKind::Exec));
    EXPECT_TRUE(m_east->ListDueHooks(kNow, 10).empty());
    EXPECT_TRUE(m_west->DeleteInboxMessage(joined));
    EXPECT_FALSE(m_east->GetInboxMessage(joined));
}

TEST_F(PgStoreTest, StalePartsAndRefusedPinsStayWithTheirService) {
    const HookPlan hooks{false, true};
    StoredPart stored;
    ASSERT_TRUE(
        m_east->StoreReceivedPart(Part("/dev/ttyUSB0", "E1", "Hello ", 1, 3), hooks, kNow, stored));
    ASSERT_TRUE(m_west->StoreReceivedPart(Part("/dev/ttyUSB0", "W1", "Hi ", 1, 2), hooks,
                                          kNow + 5000, stored));
    // A day later only east's parts are old enough; west completes none of east's.
    EXPECT_EQ(m_west->CompleteStaleParts(kNow + 1000, hooks, kNow + 9000), 0);
    EXPECT_EQ(m_east->CompleteStaleParts(kNow + 1000, hooks, kNow + 9000), 1);
    const std::vector<InboxMessage> inbox = m_west->ListInbox(0, 10);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].text, "Hello ");
    EXPECT_EQ(inbox[0].parts, 3);
    EXPECT_EQ(inbox[0].missingParts, 2);
    EXPECT_EQ(inbox[0].webhook, HookState::Pending);
    EXPECT_EQ(m_west->CompleteStaleParts(kNow + 6000, hooks, kNow + 9000), 1);

    ASSERT_TRUE(m_east->SetModemRefusal("/dev/ttyUSB0", "pin-a", "wrong PIN", kNow));
    EXPECT_EQ(m_east->GetModemRefusal("/dev/ttyUSB0", "pin-a"),
              std::optional<std::string>("wrong PIN"));
    EXPECT_FALSE(m_east->GetModemRefusal("/dev/ttyUSB0", "pin-b"));
    EXPECT_FALSE(m_west->GetModemRefusal("/dev/ttyUSB0", "pin-a"));
    ASSERT_TRUE(m_east->SetModemRefusal("/dev/ttyUSB0", "pin-b", "wrong again", kNow));
    EXPECT_FALSE(m_east->GetModemRefusal("/dev/ttyUSB0", "pin-a"));
}

TEST_F(PgStoreTest, AnUndeliveredPartNamesItselfInTheError) {
    const std::int64_t id = m_east->AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(m_east->ClaimNextMessage("m", kNow));
    ASSERT_TRUE(m_east->MarkSent(id, {1, 2}, true, kNow));
    m_east->ApplyStatusReport(Report("m", 1, "+491710000001", kNow), kNow);
    m_east->ApplyStatusReport(Report("m", 2, "+491710000001", kNow, 70), kNow);
    const std::optional<Message> message = m_east->GetMessage(id);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->state, MessageState::Failed);
    EXPECT_EQ(message->error, UndeliveredError(2, 70));
}

TEST_F(PgStoreTest, AnIdempotencyKeyHoldsAcrossServices) {
    // Both services get the same request at once: the key's unique row lets one queue it.
    std::vector<std::unique_ptr<CPgStore>> stores;
    for (int i = 0; i < 6; ++i) {
        stores.push_back(Open(i % 2 == 0 ? "east" : "west"));
    }
    std::vector<AddedMessage> answers(stores.size());
    std::vector<std::thread> clients;
    for (std::size_t i = 0; i < stores.size(); ++i) {
        clients.emplace_back([&, i] {
            answers[i] =
                stores[i]->AddMessageOnce(Request("+491710000001"), "order-17", "same", kNow);
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    int queued = 0;
    for (const AddedMessage& answer : answers) {
        ASSERT_GT(answer.id, 0);
        EXPECT_EQ(answer.id, answers[0].id);
        queued += answer.repeated ? 0 : 1;
    }
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(m_east->ListMessages(std::nullopt, 0, 10).size(), 1u);
    EXPECT_TRUE(
        m_west->AddMessageOnce(Request("+491710000002"), "order-17", "other", kNow).conflict);
}

TEST_F(PgStoreTest, ModemsOfTheSameNameOnTwoServicesCountApart) {
    SendPlan plan;
    plan.modems = {{"a", ModemLimits{0, 1, 0, 0}}};
    m_east->SetSendPlan(plan);
    m_west->SetSendPlan(plan);
    const std::int64_t first = m_east->AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(m_east->ClaimNextMessage("a", kNow));
    ASSERT_TRUE(m_east->MarkSent(first, {1}, false, kNow));
    m_east->AddMessage(Request("+491710000002"), kNow);
    // East's a is at its limit; west's a is another SIM.
    EXPECT_FALSE(m_east->ClaimNextMessage("a", kNow + 1));
    EXPECT_TRUE(m_west->ClaimNextMessage("a", kNow + 1));
    EXPECT_EQ(m_east->GetModemCounts("a", kNow + 1)->lastHour, 1);
    EXPECT_EQ(m_west->GetModemCounts("a", kNow + 1)->lastHour, 1);
}

TEST(PgStoreSchema, ServicesStartingAtOnceMakeTheSchemaOnceAndANewerOneIsRefused) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    std::vector<std::thread> starters;
    std::vector<int> opened(6, 0);
    for (std::size_t i = 0; i < opened.size(); ++i) {
        starters.emplace_back([&, i] {
            CPgStore store(database.Url(), "s" + std::to_string(i));
            opened[i] = store.Open() ? 1 : 0;
        });
    }
    for (std::thread& starter : starters) {
        starter.join();
    }
    EXPECT_EQ(opened, std::vector<int>(opened.size(), 1));
    CPgConnection db;
    ASSERT_TRUE(db.Open(database.Url()));
    EXPECT_EQ(db.Query("SELECT COUNT(*), MAX(version) FROM atsmsd_schema").GetInt(0, 1),
              kPgSchemaVersion);
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM atsmsd_schema").GetInt(0, 0), 1);

    ASSERT_TRUE(db.Execute("UPDATE atsmsd_schema SET version = 99"));
    CPgStore newer(database.Url(), "n");
    EXPECT_FALSE(newer.Open());
    EXPECT_NE(newer.GetLastError().find("schema version 99 is newer"), std::string::npos)
        << newer.GetLastError();
}

// Login roles of the server's own, dropped after the database whose objects they own.
class TestRoles {
public:
    TestRoles(const std::string& server, std::vector<std::string> names)
        : m_strServer(server), m_names(std::move(names)) {
        CPgConnection admin;
        m_bOk = admin.Open(m_strServer);
        for (const std::string& name : m_names) {
            m_bOk = m_bOk && admin.Execute(("CREATE ROLE " + name + " LOGIN").c_str());
        }
    }
    ~TestRoles() {
        CPgConnection admin;
        if (admin.Open(m_strServer)) {
            for (const std::string& name : m_names) {
                admin.Execute(("DROP ROLE IF EXISTS " + name).c_str());
            }
        }
    }
    TestRoles(const TestRoles&) = delete;
    TestRoles& operator=(const TestRoles&) = delete;
    bool Ok() const { return m_bOk; }

private:
    std::string m_strServer;
    std::vector<std::string> m_names;
    bool m_bOk = false;
};

// PostgreSQL hides other roles' sessions in pg_stat_activity: a claim is seen alive by what
// works across roles, the claiming connection's advisory lock.
TEST(PgStoreRoles, ASendOfAnotherRoleIsAliveUntilItsConnectionIsGone) {
    std::unique_ptr<TestRoles> roles;
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    const std::string east = database.Name() + "_east";
    const std::string west = database.Name() + "_west";
    // Declared after the database, so dropped after it; built here once the name is known.
    roles = std::make_unique<TestRoles>(database.ServerUrl(), std::vector<std::string>{east, west});
    ASSERT_TRUE(roles->Ok());
    CPgConnection admin;
    ASSERT_TRUE(admin.Open(database.Url()));
    ASSERT_TRUE(admin.Execute(("GRANT ALL ON SCHEMA public TO " + east + ", " + west).c_str()))
        << admin.GetLastError();
    auto eastStore = std::make_unique<CPgStore>(database.UrlAs(east), "east");
    ASSERT_TRUE(eastStore->Open()) << eastStore->GetLastError();
    ASSERT_TRUE(admin.Execute(("GRANT ALL ON ALL TABLES IN SCHEMA public TO " + west +
                               "; GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO " + west)
                                  .c_str()))
        << admin.GetLastError();
    CPgStore westStore(database.UrlAs(west), "west");
    ASSERT_TRUE(westStore.Open()) << westStore.GetLastError();

    const std::int64_t id = eastStore->AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(eastStore->ClaimNextMessage("m", kNow));
    // West's sweeps, at start and while claiming, leave the live send alone.
    EXPECT_EQ(westStore.MarkInterruptedSends(kNow), 0) << westStore.GetLastError();
    westStore.AddMessage(Request("+491710000002"), kNow);
    ASSERT_TRUE(westStore.ClaimNextMessage("m", kNow + 10'000));
    EXPECT_EQ(StateOfIn(westStore, id), MessageState::Sending);
    EXPECT_EQ(eastStore->MarkInterruptedSends(kNow), 0);  // nor east's own of west's
    ASSERT_TRUE(eastStore->MarkSent(id, {1}, false, kNow));

    // A send left by a connection that is gone is taken for cut off by the other role.
    const std::int64_t orphan = eastStore->AddMessage(Request("+491710000003"), kNow);
    ASSERT_TRUE(eastStore->ClaimNextMessage("m", kNow));
    eastStore.reset();
    const int marked = SweepUntilMarked(westStore, kNow + 1);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(StateOfIn(westStore, orphan), MessageState::Unknown);
    EXPECT_EQ(StateOfIn(westStore, id), MessageState::Sent);
}

// A connection that breaks takes its token again in its new session: its claims live on.
TEST(PgStoreRoles, AReconnectedConnectionKeepsItsClaimsAlive) {
    test::PostgresDatabase database;
    ATSMS_NEED_POSTGRES(database);
    CPgStore store(database.Url(), "east");
    ASSERT_TRUE(store.Open());
    const std::int64_t id = store.AddMessage(Request("+491710000001"), kNow);
    ASSERT_TRUE(store.ClaimNextMessage("m", kNow));
    CPgConnection admin;
    ASSERT_TRUE(admin.Open(database.Url()));
    // Ends the store's backend: every session of the database but the admin's.
    ASSERT_TRUE(
        admin.Execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                      "datname = current_database() AND pid <> pg_backend_pid() AND "
                      "application_name = ''"));
    for (int i = 0; i < 5000 && admin.Query("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                            "datname = current_database() AND pid <> "
                                            "pg_backend_pid() AND backend_type = 'client backend'")
                                        .GetInt(0, 0) > 0;
         ++i) {
        std::this_thread::yield();
    }
    // The broken connection is opened again at its next statement, and takes its token again.
    store.GetMessage(id);
    ASSERT_TRUE(store.GetMessage(id));
    CPgStore other(database.Url(), "west");
    ASSERT_TRUE(other.Open());
    EXPECT_EQ(other.MarkInterruptedSends(kNow + 1), 0) << other.GetLastError();
    EXPECT_TRUE(store.MarkSent(id, {1}, false, kNow)) << store.GetLastError();
}

}  // namespace
}  // namespace atsms::smsd
