#include "atsmsd/MetricsHttp.h"

namespace atsms::smsd {

std::string RouteLabel(const std::string& pattern) {
    if (pattern.empty()) {
        return "none";
    }
    // The console's one pattern for / and its files.
    if (pattern.find('|') != std::string::npos) {
        return "/{file}";
    }
    std::string label;
    std::string segment;   // the segment being read
    std::string previous;  // the one before it, which names a group that follows
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '(') {
            label += pattern[i];
            if (pattern[i] == '/') {
                previous = segment;
                segment.clear();
            } else {
                segment += pattern[i];
            }
            continue;
        }
        int depth = 0;
        for (; i < pattern.size(); ++i) {
            depth += pattern[i] == '(' ? 1 : pattern[i] == ')' ? -1 : 0;
            if (depth == 0) {
                break;
            }
        }
        label += previous == "modems" ? "{name}" : "{id}";
    }
    return label;
}

void ServeMetrics(CHttpServer& server, CMetrics& metrics) {
    server.Get("/metrics", [&metrics](const HttpServerRequest&, HttpServerResponse& response) {
        response.set_content(metrics.Render(), "text/plain; version=0.0.4; charset=utf-8");
    });
}

void CountRequests(CHttpServer& server, CMetrics& metrics) {
    server.set_logger(
        [&metrics](const HttpServerRequest& request, const HttpServerResponse& response) {
            metrics.Add(kHttpRequests, {{"route", RouteLabel(request.route)},
                                        {"status", std::to_string(response.status)}});
        });
}

namespace {

// A scrape now and then needs few threads.
HttpLimits ScrapeLimits() {
    HttpLimits limits;
    limits.threads = 2;
    limits.connections = 64;
    return limits;
}

}  // namespace

CMetricsServer::CMetricsServer(CMetrics& metrics) : m_server(ScrapeLimits()) {
    ServeMetrics(m_server, metrics);
    m_server.set_error_handler([](const HttpServerRequest&, HttpServerResponse& response) {
        if (response.body.empty()) {
            response.set_content("only GET /metrics is served here\n", "text/plain");
        }
    });
}

CMetricsServer::~CMetricsServer() {
    Stop();
}

bool CMetricsServer::Start(const std::string& host, int port, CLog& log) {
    std::string error;
    if (!m_server.Start(host, port, error)) {
        log.Error("metrics: " + error);
        return false;
    }
    log.Info("metrics: listening on " + host + ":" + std::to_string(m_server.GetPort()));
    return true;
}

}  // namespace atsms::smsd
