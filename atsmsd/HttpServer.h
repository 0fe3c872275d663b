// The service's HTTP/1.1 server: a small request/response/router layer of our own over
// Boost.Beast (Asio), so that no thread waits on an idle or slow connection.
//
// For whoever adds routes:
//   CHttpServer server(limits);
//   server.Get(R"(/v1/things/(\d+))", [](const HttpServerRequest& request, HttpServerResponse&
//   response) {
//       response.set_header("Content-Security-Policy", "default-src 'self'");
//       response.set_content(R"({"id":)" + request.matches[1] + "}", "application/json");
//   });
//   server.Start("127.0.0.1", 8080, error);  // a second CHttpServer may listen elsewhere
// The names of the request's and the response's members follow cpp-httplib's (has_param,
// get_param_value, get_header_value, set_content, set_header), so that handlers read as
// they did over it. Paths are matched whole against the pattern (std::regex), in the order
// the routes were added; matches[0] is the path, matches[1..] its groups.
//
// Streaming (Server-Sent Events and the like): a handler calls
//   response.set_stream("text/event-stream", [hub](std::shared_ptr<CHttpStream> stream) {
//       hub.Add(stream);  // kept, and written to from any thread as events happen
//   });
// The head goes out with chunked framing; then the function is called once with the stream.
// CHttpStream::Write queues one chunk and returns at once; it returns false once the
// connection is gone (the client left, stopped reading past kMostQueuedStreamBytes or the
// write deadline, or the server stops): drop the stream then. Close() ends the response.
//
// Each handler runs on one of the server's threads and should answer promptly: a handler
// that waits holds that thread. Idle keep-alive connections and clients that send slowly
// hold no thread: every connection waits in one epoll set.
#ifndef ATSMS_SMSD_HTTP_SERVER_H
#define ATSMS_SMSD_HTTP_SERVER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace atsms::smsd {

// What one connection may ask of the server; the same before and after authentication.
struct HttpLimits {
    std::size_t requestLineBytes = 8 * 1024;  // over it: 414
    std::size_t headerLineBytes = 8 * 1024;   // one header's name and value; over it: 431
    std::size_t headerCount = 100;            // over it: 431
    std::size_t headBytes = 16 * 1024;        // the whole head; over it: 431
    std::size_t bodyBytes = 64 * 1024;        // however framed (length or chunked); over: 413
    // From a request's first byte to its last body byte, however the client spreads them
    // (not a per-read timeout); over it the connection is closed.
    std::int64_t requestDeadlineMs = 10'000;
    // How long a keep-alive connection may wait for its next request.
    std::int64_t keepAliveMs = 30'000;
    // How long writing one answer (or one streamed chunk) may take.
    std::int64_t writeDeadlineMs = 10'000;
    // Connections open at once. A new one beyond it pushes out the connection that has
    // waited longest for (or in) a request head; when every connection is busy it is refused.
    std::size_t connections = 512;
    // Threads that run the handlers and the I/O (0: the number of cores, at least 4).
    unsigned threads = 0;
};

// Bytes queued on a stream beyond which its client counts as gone.
constexpr std::size_t kMostQueuedStreamBytes = 1024 * 1024;

struct HttpServerRequest {
    std::string method;
    std::string target;                              // as sent, e.g. "/v1/messages?state=queued"
    std::string path;                                // percent-decoded, without the query
    std::multimap<std::string, std::string> params;  // the query, decoded
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
    std::string body;                                          // empty in the pre-routing handler
    std::string source;  // the client's address, e.g. "127.0.0.1"
    // The pattern of the route the method and path match (set before the pre-routing
    // handler), "" when none does.
    std::string route;
    std::vector<std::string> matches;

    bool has_param(const std::string& name) const { return params.count(name) != 0; }
    std::string get_param_value(const std::string& name) const;
    bool has_header(const std::string& name) const;
    // The first header of that name (any case), "" when there is none.
    std::string get_header_value(const std::string& name) const;
};

class CHttpStream;

struct HttpServerResponse {
    int status = 200;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    // Set by set_stream: called with the stream once the head has been sent.
    std::function<void(std::shared_ptr<CHttpStream>)> opened;

    void set_content(std::string content, std::string type) {
        body = std::move(content);
        contentType = std::move(type);
    }
    void set_content(const char* data, std::size_t size, std::string type) {
        set_content(std::string(data, size), std::move(type));
    }
    void set_header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
    void set_stream(std::string type, std::function<void(std::shared_ptr<CHttpStream>)> open) {
        contentType = std::move(type);
        opened = std::move(open);
    }
};

// One streamed response; safe to use from any thread.
class CHttpStream {
public:
    virtual ~CHttpStream() = default;
    // Queues data as one chunk; false when the connection is gone (nothing is queued then).
    virtual bool Write(std::string data) = 0;
    // Ends the response; the connection closes once the queued chunks are out.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

using HttpHandler = std::function<void(const HttpServerRequest&, HttpServerResponse&)>;
// Returns true when it answered the request itself (the route is then not called).
using HttpFilter = std::function<bool(const HttpServerRequest&, HttpServerResponse&)>;
// Told of each answer as it goes out (a stream when its head does).
using HttpLogger = std::function<void(const HttpServerRequest&, const HttpServerResponse&)>;

struct HttpRoute {
    std::string method;
    std::string pattern;
};

class CHttpServer {
public:
    explicit CHttpServer(const HttpLimits& limits);
    ~CHttpServer();
    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    // Routes and filters are added before Start.
    void Get(const std::string& pattern, HttpHandler handler);
    void Post(const std::string& pattern, HttpHandler handler);
    void Put(const std::string& pattern, HttpHandler handler);
    void Delete(const std::string& pattern, HttpHandler handler);
    // Called when a request's head is complete, before its body is read (request.body is
    // empty): a request it answers has its body left unread and its connection closed.
    void set_pre_routing_handler(HttpFilter filter);
    // Called with the whole body, before the route.
    void set_body_handler(HttpFilter filter);
    // Called for every answer of status 400 or more whose body is empty, the server's own
    // (404, 413, 414, 431, ...) included, to give it a body.
    void set_error_handler(HttpHandler handler);
    // Called with every answer the server gives, its own included (before Start).
    void set_logger(HttpLogger logger);
    // The routes, in the order they were added.
    std::vector<HttpRoute> GetRoutes() const;

    // Binds host:port (port 0: any free one; SO_REUSEADDR, never SO_REUSEPORT) and serves on
    // threads of its own. False with the cause in error, e.g. "127.0.0.1:8080 is in use by
    // another program" or "cannot listen on [::1]:80: Permission denied".
    bool Start(const std::string& host, int port, std::string& error);
    // The port bound, after Start.
    int GetPort() const;
    // Closes every connection (streams included) and joins the threads.
    void Stop();

    class CImpl;

private:
    std::unique_ptr<CImpl> m_pImpl;
};

}  // namespace atsms::smsd

#endif
