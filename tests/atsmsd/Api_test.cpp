#include "atsmsd/Api.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "atsmsd/SqliteStore.h"
#include "atsmsd/Time.h"
#include "atsmsd/WebConsole.h"

namespace atsms::smsd {
namespace {

constexpr const char* kToken = "t0ken-for-tests";

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_store.Open());
        m_pServer = std::make_unique<CApiServer>(m_store, m_board, m_log, kToken, 4096,
                                                 [this] { ++m_nQueued; });
        ASSERT_TRUE(m_pServer->Start("127.0.0.1", 0));
        m_pClient = std::make_unique<httplib::Client>("127.0.0.1", m_pServer->GetPort());
        m_pClient->set_bearer_token_auth(kToken);
    }
    void TearDown() override { m_pServer->Stop(); }

    httplib::Result Post(const std::string& body) {
        return m_pClient->Post("/v1/messages", body, "application/json");
    }

    static nlohmann::json Body(const httplib::Result& result) {
        return nlohmann::json::parse(result->body, nullptr, false);
    }

    CSqliteStore m_store{":memory:"};
    CModemBoard m_board{{"/dev/a"}, nullptr, {"a"}};
    std::ostringstream m_logText;
    CLog m_log{m_logText, false};
    std::atomic<int> m_nQueued{0};
    std::unique_ptr<CApiServer> m_pServer;
    std::unique_ptr<httplib::Client> m_pClient;
};

TEST_F(ApiTest, TokenIsRequired) {
    httplib::Client client("127.0.0.1", m_pServer->GetPort());
    for (const char* header : {"", "Bearer wrong", "Bearer t0ken-for-test", "Basic dDA="}) {
        httplib::Headers headers;
        if (*header != '\0') {
            headers.emplace("Authorization", header);
        }
        for (const char* path : {"/v1/modems", "/v1/messages/1", "/v1/nowhere"}) {
            const httplib::Result result = client.Get(path, headers);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 401) << header << " " << path;
            EXPECT_EQ(result->get_header_value("WWW-Authenticate"), "Bearer");
        }
        const httplib::Result post = client.Post(
            "/v1/messages", headers, R"({"to":"+4917","text":"x"})", "application/json");
        ASSERT_TRUE(post);
        EXPECT_EQ(post->status, 401);
    }
    EXPECT_TRUE(m_store.ListMessages(std::nullopt, 0, 10).empty());
}

TEST_F(ApiTest, QueueAndReadAMessage) {
    const httplib::Result created = Post(R"({"to":"+491710000001","text":"Grüße","flash":true})");
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 201) << created->body;
    const nlohmann::json body = Body(created);
    EXPECT_EQ(body["state"], "queued");
    const std::int64_t id = body["id"];
    EXPECT_EQ(m_nQueued.load(), 1);

    const httplib::Result got = m_pClient->Get("/v1/messages/" + std::to_string(id));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->status, 200);
    const nlohmann::json message = Body(got);
    EXPECT_EQ(message["to"], "+491710000001");
    EXPECT_EQ(message["text"], "Grüße");
    EXPECT_EQ(message["flash"], true);
    EXPECT_EQ(message["status_report"], nullptr);  // no modem in this test, so none applies
    for (const char* field : {"id", "to", "text", "state", "parts", "references", "error",
                              "created_at", "sent_at", "delivered_at"}) {
        EXPECT_TRUE(message.contains(field)) << field;
    }
    // The text stays out of the log (read once the server's threads are done with it).
    m_pServer->Stop();
    EXPECT_EQ(m_logText.str().find("Grüße"), std::string::npos);
}

TEST_F(ApiTest, ValidityEchoedAsGiven) {
    for (const char* validity : {"12h", "1m", "90m", "2d", "63w", "24h", "60m", "7d"}) {
        const httplib::Result created =
            Post(std::string(R"({"to":"+4917","text":"x","validity":")") + validity + "\"}");
        ASSERT_TRUE(created);
        ASSERT_EQ(created->status, 201) << created->body;
        const httplib::Result got =
            m_pClient->Get("/v1/messages/" + std::to_string(Body(created)["id"].get<int>()));
        ASSERT_TRUE(got);
        EXPECT_EQ(Body(got)["validity"], validity);
    }
}

TEST_F(ApiTest, BadRequestsQueueNothing) {
    for (const std::string& body : {std::string("{"), std::string(R"({"text":"x"})"),
                                    std::string(R"({"to":"x1","text":"x"})"),
                                    std::string(R"({"to":"+4917","text":"abc\u0000def"})"),
                                    std::string("{\"to\":\"+4917\",\"text\":\"\xC3\x28\"}")}) {
        const httplib::Result result = Post(body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << body;
        EXPECT_TRUE(Body(result).contains("error")) << result->body;
    }
    const httplib::Result large =
        Post(R"({"to":"+4917","text":")" + std::string(5000, 'a') + "\"}");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
    EXPECT_TRUE(Body(large).contains("error")) << large->body;
    EXPECT_TRUE(m_store.ListMessages(std::nullopt, 0, 10).empty());
    EXPECT_EQ(m_nQueued.load(), 0);
}

TEST_F(ApiTest, UnknownMessagesAndPaths) {
    for (const char* path : {"/v1/messages/99", "/v1/messages/abc", "/v1/messages/-1",
                             "/v1/messages/99999999999999999999", "/v1/nowhere"}) {
        const httplib::Result result = m_pClient->Get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404) << path;
        EXPECT_TRUE(Body(result).contains("error")) << path;
    }
    const httplib::Result removed = m_pClient->Delete("/v1/inbox/5");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, 404);
}

TEST_F(ApiTest, ListsByState) {
    ASSERT_EQ(Post(R"({"to":"+4917","text":"a"})")->status, 201);
    ASSERT_EQ(Post(R"({"to":"+4917","text":"b"})")->status, 201);
    ASSERT_TRUE(m_store.ClaimNextMessage("/dev/a", 1'900'000'000'000));
    const httplib::Result queued = m_pClient->Get("/v1/messages?state=queued");
    ASSERT_TRUE(queued);
    ASSERT_EQ(queued->status, 200);
    ASSERT_EQ(Body(queued)["messages"].size(), 1u);
    EXPECT_EQ(Body(queued)["messages"][0]["text"], "b");
    EXPECT_EQ(Body(m_pClient->Get("/v1/messages"))["messages"].size(), 2u);
    EXPECT_EQ(m_pClient->Get("/v1/messages?state=lost")->status, 400);
    EXPECT_EQ(m_pClient->Get("/v1/messages?after=x")->status, 400);
}

TEST_F(ApiTest, InboxSinceAndDelete) {
    StoredPart first;
    StoredPart second;
    ReceivedPart part;
    part.modem = "/dev/a";
    part.sender = "+4930123456";
    part.text = "one";
    part.pdu = "P1";
    ASSERT_TRUE(m_store.StoreReceivedPart(part, {}, 1000, first));
    part.text = "two";
    part.pdu = "P2";
    ASSERT_TRUE(m_store.StoreReceivedPart(part, {}, 1000, second));

    const nlohmann::json all = Body(m_pClient->Get("/v1/inbox"));
    ASSERT_EQ(all["messages"].size(), 2u);
    EXPECT_EQ(all["messages"][0]["from"], "+4930123456");
    const nlohmann::json since =
        Body(m_pClient->Get("/v1/inbox?since=" + std::to_string(first.inboxId)));
    ASSERT_EQ(since["messages"].size(), 1u);
    EXPECT_EQ(since["messages"][0]["text"], "two");

    const httplib::Result removed = m_pClient->Delete("/v1/inbox/" + std::to_string(first.inboxId));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, 204);
    EXPECT_EQ(Body(m_pClient->Get("/v1/inbox"))["messages"].size(), 1u);
}

TEST_F(ApiTest, Modems) {
    m_board.Update("/dev/a", [](ModemStatus& status) {
        status.connected = true;
        status.model = "atsms-sim";
    });
    const nlohmann::json body = Body(m_pClient->Get("/v1/modems"));
    ASSERT_EQ(body["modems"].size(), 1u);
    EXPECT_EQ(body["modems"][0]["port"], "/dev/a");
    EXPECT_EQ(body["modems"][0]["connected"], true);
    EXPECT_EQ(body["modems"][0]["model"], "atsms-sim");
    EXPECT_EQ(body["modems"][0]["name"], "a");
    const httplib::Result one = m_pClient->Get("/v1/modems/a");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->status, 200);
    EXPECT_EQ(Body(one)["port"], "/dev/a");
    EXPECT_EQ(Body(one)["counts"]["last_hour"], 0);
    EXPECT_EQ(m_pClient->Get("/v1/modems/b")->status, 404);
}

TEST_F(ApiTest, AMessageForANamedModem) {
    const httplib::Result created = Post(R"({"to":"+491710000001","text":"x","modem":"a"})");
    ASSERT_EQ(created->status, 201) << created->body;
    const nlohmann::json message =
        Body(m_pClient->Get("/v1/messages/" + std::to_string(Body(created)["id"].get<int>())));
    EXPECT_EQ(message["modem"], "a");
    const httplib::Result unknown = Post(R"({"to":"+491710000001","text":"x","modem":"z"})");
    EXPECT_EQ(unknown->status, 400);
    EXPECT_EQ(Body(unknown)["error"], "modem: no modem is named z");
    EXPECT_EQ(m_store.ListMessages(std::nullopt, 0, 10).size(), 1u);
}

TEST_F(ApiTest, CancelResendAndTheirConflicts) {
    const std::int64_t id = Body(Post(R"({"to":"+491710000001","text":"x"})"))["id"];
    const std::string path = "/v1/messages/" + std::to_string(id);
    EXPECT_EQ(m_pClient->Post(path + "/resend", "", "application/json")->status, 409);
    EXPECT_EQ(m_pClient->Delete(path)->status, 204);
    EXPECT_EQ(Body(m_pClient->Get(path))["state"], "cancelled");
    const httplib::Result again = m_pClient->Delete(path);
    EXPECT_EQ(again->status, 409);
    EXPECT_EQ(Body(again)["state"], "cancelled");
    EXPECT_EQ(m_pClient->Delete("/v1/messages/999")->status, 404);
    EXPECT_EQ(m_pClient->Post("/v1/messages/999/resend", "", "application/json")->status, 404);

    const std::int64_t failed = Body(Post(R"({"to":"+491710000002","text":"y"})"))["id"];
    ASSERT_TRUE(m_store.ClaimNextMessage("a", NowMs()));
    ASSERT_TRUE(m_store.MarkFailed(failed, "refused", {}, false, NowMs()));
    const httplib::Result resent = m_pClient->Post(
        "/v1/messages/" + std::to_string(failed) + "/resend", "", "application/json");
    ASSERT_EQ(resent->status, 201) << resent->body;
    EXPECT_EQ(Body(resent)["resend_of"], failed);
    const nlohmann::json copy =
        Body(m_pClient->Get("/v1/messages/" + std::to_string(Body(resent)["id"].get<int>())));
    EXPECT_EQ(copy["text"], "y");
    EXPECT_EQ(copy["state"], "queued");
    EXPECT_EQ(copy["resend_of"], failed);
}

TEST_F(ApiTest, AnIdempotencyKeyQueuesOnce) {
    const httplib::Headers key = {{"Idempotency-Key", "order-17"}};
    const std::string body = R"({"to":"+491710000001","text":"once"})";
    const httplib::Result first = m_pClient->Post("/v1/messages", key, body, "application/json");
    ASSERT_EQ(first->status, 201) << first->body;
    // The same request with its keys in another order and spaces is the same request.
    const httplib::Result second = m_pClient->Post(
        "/v1/messages", key, R"({ "text": "once", "to": "+491710000001" })", "application/json");
    ASSERT_EQ(second->status, 200) << second->body;
    EXPECT_EQ(Body(second)["id"], Body(first)["id"]);
    const httplib::Result other = m_pClient->Post(
        "/v1/messages", key, R"({"to":"+491710000001","text":"twice"})", "application/json");
    EXPECT_EQ(other->status, 422);
    EXPECT_EQ(m_store.ListMessages(std::nullopt, 0, 10).size(), 1u);
    for (const std::string& bad : {std::string(256, 'k'), std::string("k\x01")}) {
        const httplib::Result refused =
            m_pClient->Post("/v1/messages", {{"Idempotency-Key", bad}}, body, "application/json");
        EXPECT_EQ(refused->status, 400) << bad.size();
    }
    EXPECT_EQ(m_store.ListMessages(std::nullopt, 0, 10).size(), 1u);
}

// The console's side of the API: its files, POST /v1/parts and the event stream.
class ConsoleApiTest : public ::testing::Test {
protected:
    void Serve(bool console) {
        ASSERT_TRUE(m_store.Open());
        m_pServer = std::make_unique<CApiServer>(m_store, m_board, m_log, kToken, 4096, nullptr);
        m_pServer->SetEventHub(&m_hub);
        m_pServer->SetWebConsole(console);
        ASSERT_TRUE(m_pServer->Start("127.0.0.1", 0));
        m_pClient = std::make_unique<httplib::Client>("127.0.0.1", m_pServer->GetPort());
    }
    void TearDown() override {
        if (m_pServer) {
            m_pServer->Stop();
        }
    }
    httplib::Headers Bearer() const { return {{"Authorization", std::string("Bearer ") + kToken}}; }

    CSqliteStore m_store{":memory:"};
    CModemBoard m_board{{"/dev/a"}};
    std::ostringstream m_logText;
    CLog m_log{m_logText, false};
    CEventHub m_hub{2};
    std::unique_ptr<CApiServer> m_pServer;
    std::unique_ptr<httplib::Client> m_pClient;
};

TEST_F(ConsoleApiTest, TheFilesNeedNoTokenAndCarryThePolicy) {
    Serve(true);
    for (const char* path : {"/", "/app.js", "/style.css", "/icon.svg"}) {
        const httplib::Result result = m_pClient->Get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, 200) << path;
        EXPECT_EQ(result->get_header_value("Content-Security-Policy"),
                  "default-src 'self'; frame-ancestors 'none'");
        EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(result->get_header_value("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(result->body.size(), FindWebFile(path)->size);
    }
    EXPECT_EQ(m_pClient->Get("/app.js")->get_header_value("Content-Type"),
              "text/javascript; charset=utf-8");
    // The API is unchanged: a token still, and none of the console's headers.
    EXPECT_EQ(m_pClient->Get("/v1/modems")->status, 401);
    EXPECT_EQ(m_pClient->Get("/nowhere.js")->status, 401);
    EXPECT_EQ(m_pClient->Post("/", "x", "text/plain")->status, 401);
    const httplib::Result api = m_pClient->Get("/v1/modems", Bearer());
    ASSERT_TRUE(api);
    EXPECT_EQ(api->status, 200);
    EXPECT_FALSE(api->has_header("Content-Security-Policy"));
    EXPECT_FALSE(api->has_header("Referrer-Policy"));
}

TEST_F(ConsoleApiTest, TurnedOffServesNothingAtTheRoot) {
    Serve(false);
    for (const char* path : {"/", "/index.html", "/app.js"}) {
        const httplib::Result result = m_pClient->Get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401) << path;
        EXPECT_EQ(m_pClient->Get(path, Bearer())->status, 404) << path;
    }
}

TEST_F(ConsoleApiTest, PartsCountsWithTheToken) {
    Serve(true);
    EXPECT_EQ(m_pClient->Post("/v1/parts", R"({"text":"a"})", "application/json")->status, 401);
    const httplib::Result result =
        m_pClient->Post("/v1/parts", Bearer(), "{\"text\":\"\xE2\x82\xAC\"}", "application/json");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(nlohmann::json::parse(result->body),
              (nlohmann::json{{"parts", 1}, {"encoding", "gsm7"}, {"remaining", 158}}));
    const httplib::Result bad = m_pClient->Post("/v1/parts", Bearer(), "{}", "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_TRUE(nlohmann::json::parse(bad->body).contains("error"));
}

TEST_F(ConsoleApiTest, EventsNeedTheTokenAndStreamWhatIsPublished) {
    Serve(true);
    EXPECT_EQ(m_pClient->Get("/v1/events")->status, 401);
    EXPECT_EQ(m_pClient->Get("/v1/events", {{"Authorization", "Bearer wrong"}})->status, 401);

    std::string received;
    std::string contentType;
    httplib::Client reader("127.0.0.1", m_pServer->GetPort());
    std::thread watcher([&] {
        const httplib::Result result = reader.Get(
            "/v1/events", Bearer(),
            [&contentType](const httplib::Response& response) {
                contentType = response.get_header_value("Content-Type");
                return true;
            },
            [&received](const char* data, std::size_t length) {
                received.append(data, length);
                return received.find("event: inbox") == std::string::npos;
            });
    });
    while (m_hub.GetWatcherCount() == 0) {
        std::this_thread::yield();
    }
    m_hub.Publish("inbox", R"({"id":5,"text":"<b>hi</b>"})");
    watcher.join();
    EXPECT_EQ(contentType, "text/event-stream");
    EXPECT_NE(received.find("event: inbox\ndata: {\"id\":5,\"text\":\"<b>hi</b>\"}\n\n"),
              std::string::npos)
        << received;
}

// A watcher that stops reading holds up neither the publishers nor the other requests: it
// falls behind, is cut off and leaves its place.
TEST_F(ConsoleApiTest, AWatcherThatStopsReadingIsDropped) {
    Serve(true);
    httplib::Client stuck("127.0.0.1", m_pServer->GetPort());
    std::atomic<bool> release{false};
    std::thread watcher([&] {
        stuck.Get("/v1/events", Bearer(), [&release](const char*, std::size_t) {
            while (!release) {
                std::this_thread::yield();
            }
            return false;
        });
    });
    while (m_hub.GetWatcherCount() == 0) {
        std::this_thread::yield();
    }
    // The publisher goes on without waiting until the stuck one's queue is full and it is
    // dropped; meanwhile the API answers.
    const std::string event = "{\"text\":\"" + std::string(4096, 'x') + "\"}";
    for (int i = 0; i < 100; ++i) {
        m_hub.Publish("message", event);
    }
    const httplib::Result other = m_pClient->Get("/v1/modems", Bearer());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    while (m_hub.GetWatcherCount() != 0) {
        m_hub.Publish("message", event);
    }
    release = true;
    watcher.join();
}

// Beyond the hub's limit a stream is refused at once.
TEST_F(ConsoleApiTest, StreamsBeyondTheLimitAreRefused) {
    Serve(true);
    ASSERT_TRUE(m_hub.Watch([](const Event&) { return true; }));
    ASSERT_TRUE(m_hub.Watch([](const Event&) { return true; }));
    const httplib::Result refused = m_pClient->Get("/v1/events", Bearer());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_TRUE(nlohmann::json::parse(refused->body).contains("error"));
}

// POST /v1/modems/{name}/ussd with a thread that plays the modem's worker.
class UssdApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_store.Open());
        m_pServer = std::make_unique<CApiServer>(m_store, m_board, m_log, kToken, 4096, nullptr);
        m_pServer->SetUssdDesk(&m_desk);
        ASSERT_TRUE(m_pServer->Start("127.0.0.1", 0));
        m_pClient = std::make_unique<httplib::Client>("127.0.0.1", m_pServer->GetPort());
        m_pClient->set_bearer_token_auth(kToken);
        m_board.Update("a", [](ModemStatus& status) { status.connected = true; });
    }
    void TearDown() override { m_pServer->Stop(); }
    // Posts body while the worker answers the request it takes with outcome.
    httplib::Result Ask(const std::string& body, const UssdOutcome& outcome,
                        std::vector<std::string>* replies = nullptr) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            while (!done) {
                if (std::optional<UssdRequest> request = m_desk.Take("a")) {
                    if (replies != nullptr) {
                        *replies = request->replies;
                    }
                    m_desk.Answer(request->id, outcome);
                }
                std::this_thread::yield();
            }
        });
        httplib::Result result = m_pClient->Post("/v1/modems/a/ussd", body, "application/json");
        done = true;
        worker.join();
        return result;
    }
    static nlohmann::json Body(const httplib::Result& result) {
        return nlohmann::json::parse(result->body, nullptr, false);
    }
    CSqliteStore m_store{":memory:"};
    CModemBoard m_board{{"/dev/a"}, nullptr, {"a"}};
    std::ostringstream m_logText;
    CLog m_log{m_logText, false};
    CUssdDesk m_desk;
    std::unique_ptr<CApiServer> m_pServer;
    std::unique_ptr<httplib::Client> m_pClient;
};

TEST_F(UssdApiTest, AMenuWithItsReplies) {
    std::vector<std::string> replies;
    const httplib::Result result = Ask(
        R"({"code":"*123#","replies":["2","1"]})",
        UssdOutcome{
            {UssdAnswer{"Menu", 1, 15}, UssdAnswer{"Amount?", 1, 15}, UssdAnswer{"Done", 0, -1}},
            0},
        &replies);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(replies, (std::vector<std::string>{"2", "1"}));
    const nlohmann::json body = Body(result);
    EXPECT_EQ(body["text"], "Done");
    EXPECT_EQ(body["status"], 0);
    ASSERT_EQ(body["answers"].size(), 3u);
    EXPECT_EQ(body["answers"][0], nlohmann::json({{"text", "Menu"}, {"status", 1}, {"dcs", 15}}));
    EXPECT_EQ(body["answers"][2]["dcs"], nullptr);
}

TEST_F(UssdApiTest, RefusedAndUnanswered) {
    const struct {
        std::uint32_t error;
        int http;
    } cases[] = {{atsms::ERR_USSD_NOT_SUPPORTED, 502},
                 {atsms::ERR_USSD_NO_ANSWER, 504},
                 {atsms::ERR_CME_BASE + 3, 502}};
    for (const auto& c : cases) {
        const httplib::Result result = Ask(R"({"code":"*100#"})", UssdOutcome{{}, c.error});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.http) << c.error;
        EXPECT_EQ(Body(result)["code"], c.error);
        EXPECT_TRUE(Body(result)["error"].is_string());
    }
}

TEST_F(UssdApiTest, BadRequestsAndModemsThatCannotAsk) {
    for (const char* body :
         {"{", "[]", R"({"replies":["1"]})", R"({"code":"*100#;ATD"})", R"({"code":100})",
          R"({"code":"*100#","replies":"1"})", R"({"code":"*100#","replies":[""]})",
          R"({"code":"*100#","replies":[1]})", R"({"code":"*100#","extra":1})",
          R"({"code":"*1#","replies":["1","1","1","1","1","1","1","1","1"]})"}) {
        const httplib::Result result =
            m_pClient->Post("/v1/modems/a/ussd", body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << body;
    }
    const httplib::Result unknown =
        m_pClient->Post("/v1/modems/b/ussd", R"({"code":"*100#"})", "application/json");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    m_board.Update("a", [](ModemStatus& status) { status.connected = false; });
    const httplib::Result away =
        m_pClient->Post("/v1/modems/a/ussd", R"({"code":"*100#"})", "application/json");
    ASSERT_TRUE(away);
    EXPECT_EQ(away->status, 503);
    EXPECT_FALSE(m_desk.Take("a"));  // nothing was handed on
}

TEST_F(UssdApiTest, TheLastBalanceInTheModemList) {
    const httplib::Result before = m_pClient->Get("/v1/modems/a");
    ASSERT_TRUE(before);
    EXPECT_EQ(Body(before)["balance"], nullptr);
    m_board.Update("a", [](ModemStatus& status) {
        status.balanceText = "Balance 5.00 EUR";
        status.balanceStatus = 0;
        status.balanceAt = 1'800'000'000'000;
    });
    const httplib::Result after = m_pClient->Get("/v1/modems");
    ASSERT_TRUE(after);
    const nlohmann::json balance = Body(after)["modems"][0]["balance"];
    EXPECT_EQ(balance["text"], "Balance 5.00 EUR");
    EXPECT_EQ(balance["status"], 0);
    EXPECT_EQ(balance["at"], FormatIsoTime(1'800'000'000'000));
    EXPECT_EQ(balance["error"], nullptr);
}

}  // namespace
}  // namespace atsms::smsd
