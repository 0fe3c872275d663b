// The metrics over HTTP: GET /metrics on a server (the API's, or one of its own on
// [metrics] listen), and every answer of a server counted by route and status.
#ifndef ATSMS_SMSD_METRICS_HTTP_H
#define ATSMS_SMSD_METRICS_HTTP_H

#include <memory>
#include <string>

#include "atsmsd/HttpServer.h"
#include "atsmsd/Log.h"
#include "atsmsd/Metrics.h"

namespace atsms::smsd {

// The label of a route: its pattern with each group named as the API documents it
// ("/v1/messages/([^/]+)" is "/v1/messages/{id}", "/v1/modems/([^/]+)" "/v1/modems/{name}",
// the console's files "/{file}"); "none" for a request that matched no route, so that
// scanners' paths cannot make a series each.
std::string RouteLabel(const std::string& pattern);

// Adds GET /metrics (text/plain; version=0.0.4) to server.
void ServeMetrics(CHttpServer& server, CMetrics& metrics);

// Counts every answer of server in atsmsd_http_requests_total (sets its logger).
void CountRequests(CHttpServer& server, CMetrics& metrics);

// GET /metrics alone on an address of its own, without a token.
class CMetricsServer {
public:
    explicit CMetricsServer(CMetrics& metrics);
    ~CMetricsServer();
    CMetricsServer(const CMetricsServer&) = delete;
    CMetricsServer& operator=(const CMetricsServer&) = delete;
    // False with the cause in the log when the address cannot be bound.
    bool Start(const std::string& host, int port, CLog& log);
    int GetPort() const { return m_server.GetPort(); }
    void Stop() { m_server.Stop(); }

private:
    CHttpServer m_server;
};

}  // namespace atsms::smsd

#endif
