#include "atsmsd/HttpServer.h"

#include <fcntl.h>

#include <strings.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "atsmsd/HttpTarget.h"

namespace atsms::smsd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// How long and how much a closing connection reads on before it closes.
constexpr std::int64_t kLingerMs = 2000;
constexpr std::size_t kMostDrainedBytes = 1024 * 1024;
// A longer path matches no route (404).
constexpr std::size_t kMostRoutedPathBytes = 1024;

// The descriptor is not handed to the hook programs the service starts.
void CloseOnExec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) {
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

std::string Address(const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string Chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

}  // namespace

std::string HttpServerRequest::get_param_value(const std::string& name) const {
    const auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
}

bool HttpServerRequest::has_header(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& header) {
        return strcasecmp(header.first.c_str(), name.c_str()) == 0;
    });
}

std::string HttpServerRequest::get_header_value(const std::string& name) const {
    for (const auto& header : headers) {
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) {
            return header.second;
        }
    }
    return {};
}

class CConnection;
class CStreamHandle;

class CHttpServer::CImpl {
public:
    struct Route {
        std::string method;
        std::string text;
        std::regex pattern;
        HttpHandler handler;
    };

    explicit CImpl(const HttpLimits& limits) : m_limits(limits), m_acceptor(m_io) {}

    void Accept();
    // Makes room for one more connection; false when every connection is busy.
    bool MakeRoom();
    void Forget(CConnection* connection);
    // The open connections; taken out under the lock, released outside it (a connection's
    // end deregisters under the same lock).
    std::vector<std::shared_ptr<CConnection>> Connections();
    // Answers a complete request (route, filters, error bodies).
    void Serve(HttpServerRequest& request, HttpServerResponse& response);
    void Dispatch(HttpServerRequest& request, HttpServerResponse& response);
    // The pre-routing handler's verdict; a fault in it is a 500.
    bool PreRoute(const HttpServerRequest& request, HttpServerResponse& response);
    void GiveErrorBody(const HttpServerRequest& request, HttpServerResponse& response);
    // The route of the request's method and path, nullptr for none.
    const Route* FindRoute(const HttpServerRequest& request, std::smatch& match) const;
    void Log(const HttpServerRequest& request, const HttpServerResponse& response) const {
        if (m_logger) {
            m_logger(request, response);
        }
    }

    const HttpLimits m_limits;
    std::vector<Route> m_routes;
    HttpFilter m_preRouting;
    HttpFilter m_bodyCheck;
    HttpHandler m_errorHandler;
    HttpLogger m_logger;

    // Declared before the io_context: the connections it destroys deregister here.
    std::mutex m_mutex;
    std::list<std::weak_ptr<CConnection>> m_connections;
    std::atomic<bool> m_bStopping{false};

    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    std::vector<std::thread> m_threads;
    int m_nPort = 0;
};

// What a handler keeps of a streamed answer: it does not keep the connection open.
class CStreamHandle : public CHttpStream {
public:
    explicit CStreamHandle(const std::shared_ptr<CConnection>& connection)
        : m_connection(connection) {}
    bool Write(std::string data) override;
    void Close() override;
    bool IsOpen() const override;

private:
    std::weak_ptr<CConnection> m_connection;
};

// One client connection: reads a request (head, then body) under one deadline, answers it,
// and waits for the next one while the client keeps the connection; or streams an answer.
// Every step runs on the connection's strand.
class CConnection : public std::enable_shared_from_this<CConnection> {
public:
    CConnection(CHttpServer::CImpl& server, tcp::socket socket)
        : m_server(server),
          m_limits(server.m_limits),
          m_socket(std::move(socket)),
          m_timer(m_socket.get_executor()),
          m_buffer(server.m_limits.headBytes + 64 * 1024) {
        beast::error_code ec;
        const tcp::endpoint remote = m_socket.remote_endpoint(ec);
        m_strSource = ec ? "unknown" : remote.address().to_string();
    }

    std::list<std::weak_ptr<CConnection>>::iterator m_itSelf;

    void Begin() {
        MarkWaiting(true);
        Post([self = shared_from_this()] { self->ReadHead(); });
    }

    // Since when the connection has waited for (or in) a request head; 0 while it is busy.
    std::int64_t WaitingSince() const { return m_nWaitingSince.load(); }

    // Closes from any thread.
    void Shut() {
        Post([self = shared_from_this()] { self->CloseNow(); });
    }

    // The stream's side, from any thread.
    bool StreamWrite(std::string data) {
        if (!m_bStreamOpen.load()) {
            return false;
        }
        Post([self = shared_from_this(), data = std::move(data)]() mutable {
            self->QueueChunk(Chunk(data));
        });
        return true;
    }
    void StreamClose() {
        Post([self = shared_from_this()] {
            if (self->m_bStreamOpen.exchange(false)) {
                self->m_bCloseAfterQueue = true;
                self->QueueChunk("0\r\n\r\n");
            }
        });
    }
    bool IsStreamOpen() const { return m_bStreamOpen.load(); }

private:
    template <typename F>
    void Post(F&& work) {
        asio::post(m_socket.get_executor(), std::forward<F>(work));
    }

    void MarkWaiting(bool waiting) {
        m_nWaitingSince = waiting ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                        Clock::now().time_since_epoch())
                                            .count() +
                                        1
                                  : 0;
    }

    // Closes the connection when the time runs out, unless it was moved on meanwhile.
    void Arm(std::int64_t ms) {
        if (m_bClosed) {
            // A step that completed as the connection closed: no timer keeps it alive.
            return;
        }
        m_timer.expires_after(std::chrono::milliseconds(ms));
        m_timer.async_wait([self = shared_from_this()](const beast::error_code& ec) {
            if (!ec && self->m_timer.expiry() <= Clock::now()) {
                self->CloseNow();
            }
        });
    }
    // The time far away: a wait already done but not yet run sees that it was moved on.
    void Disarm() { m_timer.expires_at(Clock::time_point::max()); }

    void CloseNow() {
        if (m_bClosed) {
            return;
        }
        m_bClosed = true;
        m_bStreamOpen = false;
        MarkWaiting(false);
        beast::error_code ec;
        m_timer.cancel();
        m_socket.shutdown(tcp::socket::shutdown_both, ec);
        m_socket.close(ec);
    }

    // The next request: at once when its bytes are already here (pipelined), else when the
    // first byte arrives within the keep-alive time.
    void WaitForRequest() {
        MarkWaiting(true);
        if (m_buffer.size() > 0) {
            ReadHead();
            return;
        }
        Arm(m_limits.keepAliveMs);
        m_socket.async_wait(tcp::socket::wait_read,
                            [self = shared_from_this()](const beast::error_code& ec) {
                                if (ec || self->m_bClosed) {
                                    self->CloseNow();
                                    return;
                                }
                                self->ReadHead();
                            });
    }

    void ReadHead() {
        if (m_bClosed) {
            return;
        }
        Arm(m_limits.requestDeadlineMs);
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_limits.headBytes));
        m_parser->body_limit(m_limits.bodyBytes);
        bhttp::async_read_header(m_socket, m_buffer, *m_parser,
                                 [self = shared_from_this()](const beast::error_code& ec,
                                                             std::size_t) { self->OnHead(ec); });
    }

    // An answer of the server's own for a request that cannot be read on; the connection
    // closes after it.
    void Refuse(int status) {
        HttpServerResponse response;
        response.status = status;
        m_server.GiveErrorBody(m_request, response);
        Answer(response, false);
    }

    int ReadError(const beast::error_code& ec) const {
        if (ec == bhttp::error::header_limit) {
            return 431;
        }
        if (ec == bhttp::error::body_limit) {
            return 413;
        }
        return 400;
    }

    void OnHead(const beast::error_code& ec) {
        MarkWaiting(false);
        if (m_bClosed) {
            return;
        }
        m_request = HttpServerRequest();
        m_request.source = m_strSource;
        if (ec) {
            // A client that left between requests, or the deadline, ends it quietly.
            if (ec == bhttp::error::end_of_stream || ec == asio::error::eof ||
                ec == asio::error::operation_aborted || ec == asio::error::connection_reset) {
                CloseNow();
                return;
            }
            Refuse(ReadError(ec));
            return;
        }
        const auto& head = m_parser->get();
        m_request.method = std::string(head.method_string());
        m_request.target = std::string(head.target());
        std::size_t count = 0;
        bool fieldTooLong = false;
        for (const auto& field : head) {
            ++count;
            fieldTooLong = fieldTooLong || field.name_string().size() + field.value().size() >
                                               m_limits.headerLineBytes;
            m_request.headers.emplace_back(std::string(field.name_string()),
                                           std::string(field.value()));
        }
        if (m_request.target.size() > m_limits.requestLineBytes) {
            Refuse(414);
            return;
        }
        if (fieldTooLong || count > m_limits.headerCount) {
            Refuse(431);
            return;
        }
        if (!SplitTarget(m_request.target, m_request.path, m_request.params)) {
            Refuse(400);
            return;
        }
        // A body framed otherwise than by chunks or a length cannot be told from the next
        // request.
        if (head.find(bhttp::field::transfer_encoding) != head.end() && !m_parser->chunked()) {
            Refuse(400);
            return;
        }
        m_bKeepAlive = head.keep_alive();
        const bool hasBody = m_parser->chunked() || m_parser->content_length().value_or(0) > 0;
        {
            std::smatch match;
            const CHttpServer::CImpl::Route* route = m_server.FindRoute(m_request, match);
            m_request.route = route != nullptr ? route->text : std::string();
        }
        HttpServerResponse response;
        const bool expectsContinue =
            strcasecmp(std::string(head[bhttp::field::expect]).c_str(), "100-continue") == 0;
        if (m_server.PreRoute(m_request, response)) {
            m_server.GiveErrorBody(m_request, response);
            if (m_parser->is_done() || expectsContinue) {
                // A client that waits for "100 Continue" does not get it: its body never
                // comes, and the connection cannot be read on.
                Answer(response, m_bKeepAlive && !hasBody);
                return;
            }
            // The body is read (within the same limits) and dropped, so that the answer is
            // not lost to a reset when the connection closes on unread data.
            m_refusal = std::move(response);
            ReadBody();
            return;
        }
        if (m_parser->is_done()) {
            Handle();
            return;
        }
        if (expectsContinue) {
            asio::async_write(
                m_socket, asio::buffer(kContinue, std::strlen(kContinue)),
                [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                    if (error) {
                        self->CloseNow();
                        return;
                    }
                    self->ReadBody();
                });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        bhttp::async_read(m_socket, m_buffer, *m_parser,
                          [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                              if (self->m_bClosed) {
                                  return;
                              }
                              if (ec) {
                                  if (ec == asio::error::operation_aborted ||
                                      ec == asio::error::eof || ec == bhttp::error::end_of_stream ||
                                      ec == bhttp::error::partial_message) {
                                      self->CloseNow();
                                      return;
                                  }
                                  self->Refuse(self->ReadError(ec));
                                  return;
                              }
                              self->Handle();
                          });
    }

    void Handle() {
        Disarm();
        if (m_refusal) {
            const HttpServerResponse refusal = std::move(*m_refusal);
            m_refusal.reset();
            Answer(refusal, m_bKeepAlive);
            return;
        }
        m_request.body = m_parser->release().body();
        HttpServerResponse response;
        m_server.Serve(m_request, response);
        if (response.opened) {
            OpenStream(response);
            return;
        }
        Answer(response, m_bKeepAlive);
    }

    void Answer(const HttpServerResponse& response, bool keepAlive) {
        m_server.Log(m_request, response);
        keepAlive = keepAlive && !m_server.m_bStopping;
        auto message = std::make_shared<bhttp::response<bhttp::string_body>>();
        message->version(11);
        message->result(static_cast<unsigned>(response.status));
        for (const auto& header : response.headers) {
            message->insert(header.first, header.second);
        }
        if (!response.contentType.empty()) {
            message->set(bhttp::field::content_type, response.contentType);
        }
        // These statuses have no body by definition.
        const bool bodiless =
            response.status < 200 || response.status == 204 || response.status == 304;
        if (!bodiless) {
            message->body() = response.body;
        }
        message->keep_alive(keepAlive);
        message->prepare_payload();
        if (m_request.method == "HEAD") {
            // The length the body would have, without it.
            message->body().clear();
        }
        Arm(m_limits.writeDeadlineMs);
        bhttp::async_write(m_socket, *message,
                           [self = shared_from_this(), message, keepAlive](
                               const beast::error_code& ec, std::size_t) {
                               if (ec) {
                                   self->CloseNow();
                               } else if (!keepAlive) {
                                   self->Linger();
                               } else {
                                   self->WaitForRequest();
                               }
                           });
    }

    // Closes after an answer: the sending side first, then what the client still sends is
    // read and dropped for a moment, so that the answer reaches it before the close.
    void Linger() {
        beast::error_code ec;
        m_socket.shutdown(tcp::socket::shutdown_send, ec);
        Arm(kLingerMs);
        DrainSome();
    }
    void DrainSome() {
        m_socket.async_read_some(
            asio::buffer(m_drain),
            [self = shared_from_this()](const beast::error_code& ec, std::size_t bytes) {
                self->m_nDrained += bytes;
                if (ec || self->m_nDrained > kMostDrainedBytes) {
                    self->CloseNow();
                    return;
                }
                self->DrainSome();
            });
    }

    void OpenStream(const HttpServerResponse& response) {
        m_server.Log(m_request, response);
        std::string head =
            "HTTP/1.1 " + std::to_string(response.status) + " " +
            std::string(bhttp::obsolete_reason(static_cast<bhttp::status>(response.status))) +
            "\r\nContent-Type: " + response.contentType + "\r\nTransfer-Encoding: chunked\r\n";
        for (const auto& header : response.headers) {
            head += header.first + ": " + header.second + "\r\n";
        }
        head += "\r\n";
        m_bStreamOpen = true;
        QueueChunk(std::move(head));
        // Any byte or the end from the client ends the stream (it sends nothing more).
        m_socket.async_wait(
            tcp::socket::wait_read,
            [self = shared_from_this()](const beast::error_code&) { self->CloseNow(); });
        response.opened(std::make_shared<CStreamHandle>(shared_from_this()));
    }

    void QueueChunk(std::string data) {
        if (m_bClosed) {
            return;
        }
        m_nQueuedBytes += data.size();
        if (m_nQueuedBytes > kMostQueuedStreamBytes) {
            // The client does not read: it is dropped rather than buffered for.
            CloseNow();
            return;
        }
        m_queue.push_back(std::move(data));
        if (!m_bWriting) {
            WriteNext();
        }
    }

    void WriteNext() {
        if (m_queue.empty()) {
            m_bWriting = false;
            Disarm();
            if (m_bCloseAfterQueue) {
                CloseNow();
            }
            return;
        }
        m_bWriting = true;
        Arm(m_limits.writeDeadlineMs);
        asio::async_write(m_socket, asio::buffer(m_queue.front()),
                          [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                              if (ec) {
                                  self->CloseNow();
                                  return;
                              }
                              self->m_nQueuedBytes -= self->m_queue.front().size();
                              self->m_queue.pop_front();
                              self->WriteNext();
                          });
    }

public:
    ~CConnection() { m_server.Forget(this); }

private:
    CHttpServer::CImpl& m_server;
    const HttpLimits& m_limits;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    beast::flat_buffer m_buffer;
    std::optional<bhttp::request_parser<bhttp::string_body>> m_parser;
    HttpServerRequest m_request;
    std::string m_strSource;
    bool m_bKeepAlive = false;
    std::optional<HttpServerResponse> m_refusal;
    std::array<char, 4096> m_drain{};
    std::size_t m_nDrained = 0;
    bool m_bClosed = false;
    std::atomic<std::int64_t> m_nWaitingSince{0};
    // Streaming.
    std::atomic<bool> m_bStreamOpen{false};
    std::deque<std::string> m_queue;
    std::size_t m_nQueuedBytes = 0;
    bool m_bWriting = false;
    bool m_bCloseAfterQueue = false;
};

bool CStreamHandle::Write(std::string data) {
    const auto connection = m_connection.lock();
    return connection && connection->StreamWrite(std::move(data));
}

void CStreamHandle::Close() {
    if (const auto connection = m_connection.lock()) {
        connection->StreamClose();
    }
}

bool CStreamHandle::IsOpen() const {
    const auto connection = m_connection.lock();
    return connection && connection->IsStreamOpen();
}

void CHttpServer::CImpl::Accept() {
    m_acceptor.async_accept(
        asio::make_strand(m_io), [this](const beast::error_code& ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || m_bStopping) {
                return;
            }
            if (!ec) {
                CloseOnExec(socket.native_handle());
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                if (MakeRoom()) {
                    auto connection = std::make_shared<CConnection>(*this, std::move(socket));
                    bool stopping = false;
                    {
                        // Stop sets the flag under the same lock: a new connection is either
                        // among those it closes or sees the flag.
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_connections.push_front(connection);
                        connection->m_itSelf = m_connections.begin();
                        stopping = m_bStopping;
                    }
                    connection->Begin();
                    if (stopping) {
                        connection->Shut();
                    }
                } else {
                    // Every connection is busy with a request: this one is told and closed.
                    static const std::string busy =
                        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: "
                        "close\r\n\r\n";
                    socket.non_blocking(true, ignored);
                    socket.write_some(asio::buffer(busy), ignored);
                    socket.close(ignored);
                }
            }
            Accept();
        });
}

std::vector<std::shared_ptr<CConnection>> CHttpServer::CImpl::Connections() {
    std::vector<std::shared_ptr<CConnection>> all;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& weak : m_connections) {
        if (auto connection = weak.lock()) {
            all.push_back(std::move(connection));
        }
    }
    return all;
}

bool CHttpServer::CImpl::MakeRoom() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_connections.size() < m_limits.connections) {
            return true;
        }
    }
    std::shared_ptr<CConnection> oldest;
    std::int64_t oldestSince = 0;
    for (const auto& connection : Connections()) {
        const std::int64_t since = connection->WaitingSince();
        if (since != 0 && (oldestSince == 0 || since < oldestSince)) {
            oldestSince = since;
            oldest = connection;
        }
    }
    if (!oldest) {
        return false;
    }
    // It is closed on its strand and deregistered soon after; the new one may come in now.
    oldest->Shut();
    return true;
}

void CHttpServer::CImpl::Forget(CConnection* connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.erase(connection->m_itSelf);
}

void CHttpServer::CImpl::GiveErrorBody(const HttpServerRequest& request,
                                       HttpServerResponse& response) {
    if (response.status >= 400 && response.body.empty() && m_errorHandler) {
        m_errorHandler(request, response);
    }
}

bool CHttpServer::CImpl::PreRoute(const HttpServerRequest& request, HttpServerResponse& response) {
    try {
        return m_preRouting && m_preRouting(request, response);
    } catch (const std::exception&) {
        response = HttpServerResponse();
        response.status = 500;
        return true;
    }
}

void CHttpServer::CImpl::Serve(HttpServerRequest& request, HttpServerResponse& response) {
    try {
        Dispatch(request, response);
    } catch (const std::exception&) {
        // A handler's fault is that request's 500, not the end of the service.
        response = HttpServerResponse();
        response.status = 500;
        GiveErrorBody(request, response);
    }
}

void CHttpServer::CImpl::Dispatch(HttpServerRequest& request, HttpServerResponse& response) {
    if (m_bodyCheck && m_bodyCheck(request, response)) {
        GiveErrorBody(request, response);
        return;
    }
    std::smatch match;
    if (const Route* route = FindRoute(request, match)) {
        for (const auto& group : match) {
            request.matches.push_back(group.str());
        }
        route->handler(request, response);
        GiveErrorBody(request, response);
        return;
    }
    response.status = 404;
    GiveErrorBody(request, response);
}

const CHttpServer::CImpl::Route* CHttpServer::CImpl::FindRoute(const HttpServerRequest& request,
                                                               std::smatch& match) const {
    // No route is this long; std::regex's matching recurses per character.
    if (request.path.size() > kMostRoutedPathBytes) {
        return nullptr;
    }
    for (const Route& route : m_routes) {
        if (route.method == request.method &&
            std::regex_match(request.path, match, route.pattern)) {
            return &route;
        }
    }
    return nullptr;
}

CHttpServer::CHttpServer(const HttpLimits& limits) : m_pImpl(std::make_unique<CImpl>(limits)) {}

CHttpServer::~CHttpServer() {
    Stop();
}

void CHttpServer::Get(const std::string& pattern, HttpHandler handler) {
    m_pImpl->m_routes.push_back({"GET", pattern, std::regex(pattern), std::move(handler)});
}
void CHttpServer::Post(const std::string& pattern, HttpHandler handler) {
    m_pImpl->m_routes.push_back({"POST", pattern, std::regex(pattern), std::move(handler)});
}
void CHttpServer::Put(const std::string& pattern, HttpHandler handler) {
    m_pImpl->m_routes.push_back({"PUT", pattern, std::regex(pattern), std::move(handler)});
}
void CHttpServer::Delete(const std::string& pattern, HttpHandler handler) {
    m_pImpl->m_routes.push_back({"DELETE", pattern, std::regex(pattern), std::move(handler)});
}
void CHttpServer::set_pre_routing_handler(HttpFilter filter) {
    m_pImpl->m_preRouting = std::move(filter);
}
void CHttpServer::set_body_handler(HttpFilter filter) {
    m_pImpl->m_bodyCheck = std::move(filter);
}
void CHttpServer::set_error_handler(HttpHandler handler) {
    m_pImpl->m_errorHandler = std::move(handler);
}
void CHttpServer::set_logger(HttpLogger logger) {
    m_pImpl->m_logger = std::move(logger);
}
std::vector<HttpRoute> CHttpServer::GetRoutes() const {
    std::vector<HttpRoute> routes;
    for (const CImpl::Route& route : m_pImpl->m_routes) {
        routes.push_back({route.method, route.text});
    }
    return routes;
}

bool CHttpServer::Start(const std::string& host, int port, std::string& error) {
    CImpl& impl = *m_pImpl;
    const std::string address = Address(host, port);
    beast::error_code ec;
    tcp::endpoint endpoint;
    const asio::ip::address ip = asio::ip::make_address(host, ec);
    if (!ec) {
        endpoint = tcp::endpoint(ip, static_cast<unsigned short>(port));
    } else {
        tcp::resolver resolver(impl.m_io);
        const auto found = resolver.resolve(host, std::to_string(port), ec);
        if (ec || found.empty()) {
            error = "cannot listen on " + address + ": " + (ec ? ec.message() : "no address");
            return false;
        }
        endpoint = found.begin()->endpoint();
    }
    impl.m_acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        CloseOnExec(impl.m_acceptor.native_handle());
        // A restart right after a stop binds at once; a second server on the address fails.
        impl.m_acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        impl.m_acceptor.bind(endpoint, ec);
        if (ec == asio::error::address_in_use) {
            error = address + " is in use by another program";
            impl.m_acceptor.close(ec);
            return false;
        }
    }
    if (!ec) {
        impl.m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
        error = "cannot listen on " + address + ": " + ec.message();
        beast::error_code ignored;
        impl.m_acceptor.close(ignored);
        return false;
    }
    impl.m_nPort = impl.m_acceptor.local_endpoint().port();
    impl.Accept();
    unsigned threads = impl.m_limits.threads;
    if (threads == 0) {
        threads = std::max(4u, std::thread::hardware_concurrency());
    }
    for (unsigned i = 0; i < threads; ++i) {
        impl.m_threads.emplace_back([&impl] { impl.m_io.run(); });
    }
    return true;
}

int CHttpServer::GetPort() const {
    return m_pImpl->m_nPort;
}

void CHttpServer::Stop() {
    CImpl& impl = *m_pImpl;
    if (impl.m_threads.empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(impl.m_mutex);
        impl.m_bStopping = true;
    }
    asio::post(impl.m_io, [&impl] {
        beast::error_code ignored;
        impl.m_acceptor.close(ignored);
    });
    for (const auto& connection : impl.Connections()) {
        connection->Shut();
    }
    // Once every connection has closed the io_context runs out of work and the threads end.
    for (std::thread& thread : impl.m_threads) {
        thread.join();
    }
    impl.m_threads.clear();
}

}  // namespace atsms::smsd
