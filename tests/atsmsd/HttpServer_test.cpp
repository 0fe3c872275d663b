#include "atsmsd/HttpServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <stdexcept>
#include <string>

namespace atsms::smsd {
namespace {

// A raw client: what it sends is sent as it is, what it reads waits at most 5 s.
class CRawClient {
public:
    explicit CRawClient(int port) : m_nFd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = connect(m_nFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~CRawClient() { close(m_nFd); }
    CRawClient(const CRawClient&) = delete;
    CRawClient& operator=(const CRawClient&) = delete;

    bool IsConnected() const { return m_bConnected; }
    void Send(const std::string& data) {
        ASSERT_EQ(send(m_nFd, data.data(), data.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(data.size()));
    }
    // Reads until text has come (true) or the connection closes or 5 s pass (false).
    bool ReadUntil(const std::string& text) {
        while (m_strRead.find(text) == std::string::npos) {
            if (!ReadSome()) {
                return false;
            }
        }
        return true;
    }
    // Whether the server closes the connection (within 5 s).
    bool Closes() {
        shutdown(m_nFd, SHUT_WR);
        while (ReadSome()) {
        }
        return m_bClosed;
    }
    const std::string& Read() const { return m_strRead; }
    std::size_t Count(const std::string& text) const {
        std::size_t count = 0;
        for (std::size_t at = m_strRead.find(text); at != std::string::npos;
             at = m_strRead.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

private:
    bool ReadSome() {
        pollfd ready{m_nFd, POLLIN, 0};
        if (poll(&ready, 1, 5000) != 1) {
            return false;
        }
        char buffer[65536];
        const ssize_t got = recv(m_nFd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            m_bClosed = true;
            return false;
        }
        m_strRead.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int m_nFd;
    bool m_bConnected = false;
    bool m_bClosed = false;
    std::string m_strRead;
};

const std::string kGet = "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n";

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server.Get("/hello", [](const HttpServerRequest& request, HttpServerResponse& response) {
            response.set_content("hello " + request.get_param_value("name"), "text/plain");
        });
        m_server.Post("/echo", [](const HttpServerRequest& request, HttpServerResponse& response) {
            response.set_content(request.body, "text/plain");
        });
        m_server.Get(R"(/things/(\d+))",
                     [](const HttpServerRequest& request, HttpServerResponse& response) {
                         response.set_header("Content-Security-Policy", "default-src 'self'");
                         response.set_content("thing " + request.matches[1], "text/plain");
                     });
        m_server.Get("/fault", [](const HttpServerRequest&, HttpServerResponse&) {
            throw std::runtime_error("a handler's fault");
        });
        m_server.Delete("/hello", [](const HttpServerRequest&, HttpServerResponse& response) {
            response.status = 204;
            response.set_content("never sent", "text/plain");
        });
        m_server.Get("/events", [this](const HttpServerRequest&, HttpServerResponse& response) {
            response.set_header("X-Accel-Buffering", "no");
            response.set_stream("text/event-stream", [this](std::shared_ptr<CHttpStream> stream) {
                m_opened.set_value(std::move(stream));
            });
        });
        m_server.set_pre_routing_handler(
            [](const HttpServerRequest& request, HttpServerResponse& response) {
                if (request.get_header_value("authorization") == "no") {
                    response.status = 401;
                    return true;
                }
                return false;
            });
        m_server.set_error_handler([](const HttpServerRequest&, HttpServerResponse& response) {
            response.set_content("error " + std::to_string(response.status), "text/plain");
        });
        std::string error;
        ASSERT_TRUE(m_server.Start("127.0.0.1", 0, error)) << error;
    }

    std::shared_ptr<CHttpStream> OpenStream(CRawClient& client) {
        client.Send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n");
        auto opened = m_opened.get_future();
        EXPECT_EQ(opened.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        return opened.get();
    }

    static HttpLimits Limits() {
        HttpLimits limits;
        limits.bodyBytes = 1000;
        limits.connections = 8;
        limits.threads = 2;
        return limits;
    }

    CHttpServer m_server{Limits()};
    std::promise<std::shared_ptr<CHttpStream>> m_opened;
};

TEST_F(HttpServerTest, RoutesQueriesAndHeaders) {
    CRawClient client(m_server.GetPort());
    client.Send("GET /hello?name=a%20b HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(client.ReadUntil("hello a b"));
    EXPECT_EQ(client.Read().rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << client.Read();
    client.Send("GET /things/42 HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(client.ReadUntil("thing 42"));
    EXPECT_NE(client.Read().find("Content-Security-Policy: default-src 'self'\r\n"),
              std::string::npos);
    client.Send("GET /things/x HTTP/1.1\r\nHost: x\r\n\r\nPOST /hello HTTP/1.1\r\n\r\n" +
                std::string("GET /hello?name=end HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(client.ReadUntil("hello end"));
    EXPECT_EQ(client.Count("error 404"), 2u);
}

TEST_F(HttpServerTest, AFaultingHandlerIsA500AndTheServerGoesOn) {
    CRawClient client(m_server.GetPort());
    client.Send("GET /fault HTTP/1.1\r\n\r\nDELETE /hello HTTP/1.1\r\n\r\n" + kGet);
    ASSERT_TRUE(client.ReadUntil("hello ")) << client.Read();
    EXPECT_EQ(client.Read().rfind("HTTP/1.1 500", 0), 0u) << client.Read();
    EXPECT_NE(client.Read().find("error 500"), std::string::npos);
    EXPECT_NE(client.Read().find("HTTP/1.1 204 No Content\r\n"), std::string::npos);
    EXPECT_EQ(client.Read().find("never sent"), std::string::npos);
}

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrder) {
    CRawClient client(m_server.GetPort());
    client.Send(
        "GET /hello?name=1 HTTP/1.1\r\n\r\nPOST /echo HTTP/1.1\r\nContent-Length: 5\r\n\r\n"
        "two!!POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
        "3\r\nthr\r\n2\r\nee\r\n0\r\n\r\nGET /hello?name=4 HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.ReadUntil("hello 4")) << client.Read();
    const std::string& read = client.Read();
    const std::size_t one = read.find("hello 1");
    const std::size_t two = read.find("two!!");
    const std::size_t three = read.find("three");
    ASSERT_NE(three, std::string::npos) << read;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_EQ(client.Count("HTTP/1.1 200 OK"), 4u);
}

TEST_F(HttpServerTest, BodyLimitHoldsForEveryFraming) {
    const std::string chunk(600, 'a');
    const std::string chunked = "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n258\r\n" +
                                chunk + "\r\n258\r\n" + chunk + "\r\n0\r\n\r\n";
    const std::string sized = "POST /echo HTTP/1.1\r\nContent-Length: 1200\r\n\r\n" + chunk + chunk;
    for (const std::string& request : {chunked, sized}) {
        CRawClient client(m_server.GetPort());
        client.Send(request);
        ASSERT_TRUE(client.ReadUntil("error 413")) << client.Read();
        EXPECT_EQ(client.Read().rfind("HTTP/1.1 413", 0), 0u);
        EXPECT_NE(client.Read().find("Connection: close"), std::string::npos);
        EXPECT_TRUE(client.Closes());
    }
}

TEST_F(HttpServerTest, HeadLimits) {
    const std::string longValue(9000, 'v');
    std::string many = "GET /hello HTTP/1.1\r\n";
    for (int i = 0; i < 101; ++i) {
        many += "X-" + std::to_string(i) + ": 1\r\n";
    }
    std::string flood = "GET /hello HTTP/1.1\r\n";
    while (flood.size() < 20'000) {
        flood += "X-Flood: 0123456789\r\n";
    }
    const std::pair<std::string, const char*> cases[] = {
        {"GET /hello?" + std::string(9000, 'q') + " HTTP/1.1\r\n\r\n", "error 414"},
        {"GET /hello HTTP/1.1\r\nX-Long: " + longValue + "\r\n\r\n", "error 431"},
        {many + "\r\n", "error 431"},
        {flood, "error 431"},
        {"GET /hello HTTP/1.1\r\nBad header\r\n\r\n", "error 400"},
        {"GET hello HTTP/1.1\r\n\r\n", "error 400"},
        {"GET /%zz HTTP/1.1\r\n\r\n", "error 400"},
        {"POST /echo HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", "error 400"},
    };
    for (const auto& [request, answer] : cases) {
        CRawClient client(m_server.GetPort());
        client.Send(request);
        EXPECT_TRUE(client.ReadUntil(answer)) << request.substr(0, 60) << ": " << client.Read();
        EXPECT_TRUE(client.Closes()) << request.substr(0, 60);
    }
}

TEST_F(HttpServerTest, RefusedBeforeTheBodyStillAnswersInOrder) {
    CRawClient client(m_server.GetPort());
    client.Send("POST /echo HTTP/1.1\r\nAuthorization: no\r\nContent-Length: 3\r\n\r\nabc" + kGet);
    ASSERT_TRUE(client.ReadUntil("hello ")) << client.Read();
    EXPECT_EQ(client.Read().rfind("HTTP/1.1 401", 0), 0u) << client.Read();
    // A client that waits for 100 Continue gets its answer without it, and a close.
    CRawClient waiting(m_server.GetPort());
    waiting.Send(
        "POST /echo HTTP/1.1\r\nAuthorization: no\r\nExpect: 100-continue\r\n"
        "Content-Length: 3\r\n\r\n");
    ASSERT_TRUE(waiting.ReadUntil("error 401"));
    EXPECT_EQ(waiting.Read().find("100 Continue"), std::string::npos);
    EXPECT_TRUE(waiting.Closes());
    CRawClient allowed(m_server.GetPort());
    allowed.Send("POST /echo HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
    ASSERT_TRUE(allowed.ReadUntil("HTTP/1.1 100 Continue\r\n\r\n"));
    allowed.Send("xyz");
    ASSERT_TRUE(allowed.ReadUntil("xyz"));
}

TEST_F(HttpServerTest, StreamsChunksWithItsHeaders) {
    CRawClient client(m_server.GetPort());
    const std::shared_ptr<CHttpStream> stream = OpenStream(client);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(client.ReadUntil("\r\n\r\n"));
    const std::string head = client.Read();
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Content-Type: text/event-stream\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("X-Accel-Buffering: no\r\n"), std::string::npos) << head;
    EXPECT_TRUE(stream->Write("data: one\n\n"));
    ASSERT_TRUE(client.ReadUntil("b\r\ndata: one\n\n\r\n"));
    // Other requests go on meanwhile.
    CRawClient other(m_server.GetPort());
    other.Send(kGet);
    EXPECT_TRUE(other.ReadUntil("hello "));
    EXPECT_TRUE(stream->Write("data: two\n\n"));
    stream->Close();
    ASSERT_TRUE(client.ReadUntil("data: two\n\n\r\n0\r\n\r\n"));
    EXPECT_TRUE(client.Closes());
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_FALSE(stream->Write("data: late\n\n"));
}

TEST_F(HttpServerTest, AStreamWhoseClientLeavesOrStopsReadingEnds) {
    {
        CRawClient client(m_server.GetPort());
        const std::shared_ptr<CHttpStream> stream = OpenStream(client);
        ASSERT_TRUE(client.ReadUntil("\r\n\r\n"));
        client.Send("x");  // a client that sends anything more leaves the stream
        EXPECT_TRUE(client.Closes());
        bool open = true;
        for (int i = 0; i < 100'000 && open; ++i) {
            open = stream->Write("data: x\n\n");
        }
        EXPECT_FALSE(open);
    }
    m_opened = {};
    CRawClient reader(m_server.GetPort());
    const std::shared_ptr<CHttpStream> stream = OpenStream(reader);
    // The client reads nothing: past the queue's limit (and the socket's buffers) it is
    // dropped, and writing never blocks.
    const std::string event = "data: " + std::string(64 * 1024, 'e') + "\n\n";
    int written = 0;
    while (written < 100'000 && stream->Write(event)) {
        ++written;
    }
    EXPECT_LT(written, 100'000);
    EXPECT_FALSE(stream->IsOpen());
    CRawClient other(m_server.GetPort());
    other.Send(kGet);
    EXPECT_TRUE(other.ReadUntil("hello "));
}

TEST_F(HttpServerTest, ConnectionsBeyondTheLimitPushOutTheLongestIdle) {
    std::vector<std::unique_ptr<CRawClient>> idle;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<CRawClient>(m_server.GetPort()));
        idle.back()->Send(kGet);
        ASSERT_TRUE(idle.back()->ReadUntil("hello "));
    }
    CRawClient fresh(m_server.GetPort());
    fresh.Send(kGet);
    EXPECT_TRUE(fresh.ReadUntil("hello "));
    EXPECT_TRUE(idle.front()->Closes());
}

TEST_F(HttpServerTest, StopEndsStreamsAndIdleConnections) {
    CRawClient idle(m_server.GetPort());
    idle.Send(kGet);
    ASSERT_TRUE(idle.ReadUntil("hello "));
    CRawClient client(m_server.GetPort());
    const std::shared_ptr<CHttpStream> stream = OpenStream(client);
    m_server.Stop();
    EXPECT_FALSE(stream->IsOpen());
    EXPECT_FALSE(stream->Write("data: after\n\n"));
    EXPECT_TRUE(idle.Closes());
    EXPECT_TRUE(client.Closes());
}

TEST(HttpServer, ListensOnceOnAnAddressAndNamesTheCause) {
    CHttpServer first{HttpLimits()};
    std::string error;
    ASSERT_TRUE(first.Start("127.0.0.1", 0, error)) << error;
    CHttpServer second{HttpLimits()};
    EXPECT_FALSE(second.Start("127.0.0.1", first.GetPort(), error));
    EXPECT_EQ(error,
              "127.0.0.1:" + std::to_string(first.GetPort()) + " is in use by another program");
    // A second server on another address serves beside the first.
    CHttpServer other{HttpLimits()};
    ASSERT_TRUE(other.Start("127.0.0.2", first.GetPort(), error)) << error;
    CHttpServer foreign{HttpLimits()};
    EXPECT_FALSE(foreign.Start("192.0.2.1", 8080, error));
    EXPECT_EQ(error, "cannot listen on 192.0.2.1:8080: Cannot assign requested address");
    CHttpServer unknown{HttpLimits()};
    EXPECT_FALSE(unknown.Start("no-such-host.invalid", 8080, error));
    EXPECT_EQ(error.rfind("cannot listen on no-such-host.invalid:8080: ", 0), 0u) << error;
}

}  // namespace
}  // namespace atsms::smsd
