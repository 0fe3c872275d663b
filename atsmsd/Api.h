// The HTTP API: JSON over the service's HTTP server (HttpServer.h), every request with
// "Authorization: Bearer TOKEN".
//   POST   /v1/messages          queue a message: 201 {"id", "state"}; with an
//                                 Idempotency-Key that came before: 200 and the same, or 422
//   GET    /v1/messages/{id}     one message
//   DELETE /v1/messages/{id}     cancel a queued one: 204, else 409 {"error", "state"}
//   POST   /v1/messages/{id}/resend  queue an unknown or failed one again: 201 {"id",
//                                 "state", "resend_of"}, else 409
//   GET    /v1/messages          {"messages": [...]}, ?state=, ?after=ID, ?limit=N
//   GET    /v1/inbox             {"messages": [...]}, ?since=ID, ?limit=N
//   DELETE /v1/inbox/{id}        204
//   GET    /v1/modems            {"modems": [...]}
//   GET    /v1/modems/{name}     one modem
//   POST   /v1/modems/{name}/ussd  {"code", "replies"}: run by the modem's worker between
//                                 sends; 200 {"text", "status", "answers"}, 502 refused by
//                                 the network or the modem, 503 not connected, 504 no answer
//   POST   /v1/parts             {"text"}: {"parts", "encoding", "remaining"} (TextParts.h)
//   GET    /v1/events            Server-Sent Events of the changes (EventStream.h)
//   GET    / and its files       the web console (WebConsole.h), without a token
//   GET    /metrics              Prometheus's text (MetricsHttp.h), unless on its own address
//   GET    /v1/openapi.json      the OpenAPI 3.1 document of all these (api/openapi.json),
//                                 without a token
// Errors are {"error": TEXT} with 400 (a bad request, a body nested deeper than 32 levels),
// 401 (no or a wrong token), 404 (no such message or path), 413 (a body over the limit) and
// 414/431 (a request line or head over HttpLimits).
#ifndef ATSMS_SMSD_API_H
#define ATSMS_SMSD_API_H

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "atsmsd/ApiJson.h"
#include "atsmsd/DatabaseCondition.h"
#include "atsmsd/EventHub.h"
#include "atsmsd/HttpServer.h"
#include "atsmsd/Log.h"
#include "atsmsd/Metrics.h"
#include "atsmsd/ModemBoard.h"
#include "atsmsd/Store.h"
#include "atsmsd/UssdDesk.h"
#include "atsmsd/WarningLimiter.h"

namespace atsms::smsd {

// The most entries one listing gives.
constexpr int kMostListed = 1000;

class CApiServer {
public:
    // onQueued is called after a message was queued (to wake the modem workers).
    CApiServer(IStore& store, CModemBoard& board, CLog& log, std::string token,
               std::size_t maxBodyBytes, std::function<void()> onQueued,
               const HttpLimits& limits = HttpLimits());
    ~CApiServer();
    CApiServer(const CApiServer&) = delete;
    CApiServer& operator=(const CApiServer&) = delete;

    // Before Start: the source of GET /v1/events (none: 404), and whether the console is
    // served at /.
    void SetEventHub(CEventHub* hub) { m_pHub = hub; }
    void SetWebConsole(bool enabled) { m_bWebConsole = enabled; }
    // Before Start: where POST /v1/modems/{name}/ussd hands its requests to the workers
    // (none: 404).
    void SetUssdDesk(CUssdDesk* desk) { m_pUssdDesk = desk; }
    // Before Start: every answer counted in metrics; with serve, GET /metrics on this address
    // too, behind the token unless tokenNeeded is false.
    void SetMetrics(CMetrics& metrics, bool serve, bool tokenNeeded);
    // The routes, for the test that holds them to the OpenAPI document.
    std::vector<HttpRoute> GetRoutes() const { return m_pServer->GetRoutes(); }

    // Binds host:port (port 0: any free one) and serves on threads of its own. False with the
    // cause in the log when the address cannot be bound.
    bool Start(const std::string& host, int port);
    // The send options of each modem, which a message that leaves one out reads (before
    // Start).
    void SetModemDefaults(ModemDefaults defaults) { m_defaults = std::move(defaults); }
    // The port bound, after Start.
    int GetPort() const { return m_nPort; }
    void Stop();

private:
    void Routes();
    std::optional<ModemStatus> FindModem(const std::string& name) const;
    nlohmann::json ModemWithCounts(const ModemStatus& status);
    void Ussd(const HttpServerRequest& request, HttpServerResponse& response);
    // The answer to a cancel or resend that was not done.
    void Changed(HttpServerResponse& response, ChangeResult result, MessageState state,
                 const std::string& done, std::int64_t id);

    IStore& m_store;
    CModemBoard& m_board;
    CLog& m_log;
    // A database that refuses every write (a full disk) is logged once, not per request.
    CDatabaseCondition m_database{m_log};
    std::string m_strToken;
    std::function<void()> m_onQueued;
    ModemDefaults m_defaults;
    CEventHub* m_pHub = nullptr;
    CUssdDesk* m_pUssdDesk = nullptr;
    bool m_bWebConsole = false;
    bool m_bMetricsOpen = false;  // GET /metrics without the token
    CWarningLimiter m_warnings;
    std::unique_ptr<CHttpServer> m_pServer;
    int m_nPort = 0;
    bool m_bRunning = false;
};

}  // namespace atsms::smsd

#endif
