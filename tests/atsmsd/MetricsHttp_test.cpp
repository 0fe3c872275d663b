#include "atsmsd/MetricsHttp.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <sstream>

namespace atsms::smsd {
namespace {

TEST(RouteLabel, PatternsAsTheApiDocumentsThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"/v1/messages", "/v1/messages"},
        {R"(/v1/messages/([^/]+))", "/v1/messages/{id}"},
        {R"(/v1/messages/([^/]+)/resend)", "/v1/messages/{id}/resend"},
        {R"(/v1/inbox/(\d+))", "/v1/inbox/{id}"},
        {R"(/v1/modems/([^/]+)/ussd)", "/v1/modems/{name}/ussd"},
        {R"(/|/[A-Za-z0-9_-]+\.[a-z]+)", "/{file}"},
        {"", "none"},
    };
    for (const auto& [pattern, label] : cases) {
        EXPECT_EQ(RouteLabel(pattern), label) << pattern;
    }
}

TEST(MetricsHttp, ServedAndEveryAnswerCountedByRouteNotPath) {
    CMetrics metrics;
    DeclareServiceMetrics(metrics, "0");
    CHttpServer server(HttpLimits{});
    server.Get(R"(/v1/messages/([^/]+))",
               [](const HttpServerRequest& request, HttpServerResponse& response) {
                   response.status = request.matches[1] == "1" ? 200 : 404;
                   response.set_content("{}", "application/json");
               });
    ServeMetrics(server, metrics);
    CountRequests(server, metrics);
    std::string error;
    ASSERT_TRUE(server.Start("127.0.0.1", 0, error)) << error;
    httplib::Client client("127.0.0.1", server.GetPort());
    for (const char* path :
         {"/v1/messages/1", "/v1/messages/2", "/v1/messages/3", "/nowhere", "/v1/messages/1"}) {
        ASSERT_TRUE(client.Get(path)) << path;
    }
    const auto scraped = client.Get("/metrics");
    ASSERT_TRUE(scraped);
    EXPECT_EQ(scraped->status, 200);
    EXPECT_EQ(scraped->get_header_value("Content-Type"),
              "text/plain; version=0.0.4; charset=utf-8");
    const std::string& text = scraped->body;
    EXPECT_NE(
        text.find("atsmsd_http_requests_total{route=\"/v1/messages/{id}\",status=\"200\"} 2\n"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find("atsmsd_http_requests_total{route=\"/v1/messages/{id}\",status=\"404\"} 2\n"),
        std::string::npos);
    EXPECT_NE(text.find("atsmsd_http_requests_total{route=\"none\",status=\"404\"} 1\n"),
              std::string::npos);
    // The scrape itself is counted once it has gone out.
    EXPECT_EQ(metrics.Get(kHttpRequests, {{"route", "/metrics"}, {"status", "200"}}), 1);
    server.Stop();
}

TEST(MetricsServer, OnlyMetricsOnItsOwnAddress) {
    CMetrics metrics;
    DeclareServiceMetrics(metrics, "9.9");
    std::ostringstream lines;
    CLog log(lines, false);
    CMetricsServer server(metrics);
    ASSERT_TRUE(server.Start("127.0.0.1", 0, log));
    httplib::Client client("127.0.0.1", server.GetPort());
    const auto scraped = client.Get("/metrics");
    ASSERT_TRUE(scraped);
    EXPECT_NE(scraped->body.find("atsmsd_build_info{version=\"9.9\"} 1\n"), std::string::npos);
    const auto other = client.Get("/v1/messages");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    // Its address taken, a second one says so.
    CMetricsServer second(metrics);
    EXPECT_FALSE(second.Start("127.0.0.1", server.GetPort(), log));
    EXPECT_NE(lines.str().find("metrics: 127.0.0.1:"), std::string::npos) << lines.str();
}

}  // namespace
}  // namespace atsms::smsd
