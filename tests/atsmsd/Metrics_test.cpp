#include "atsmsd/Metrics.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace atsms::smsd {
namespace {

TEST(Metrics, CountersGaugesAndHistogramsInTheExpositionFormat) {
    CMetrics metrics;
    ASSERT_TRUE(metrics.Declare("x_total", MetricKind::Counter, "Things.\nCounted \\ here."));
    ASSERT_TRUE(metrics.Declare("x_level", MetricKind::Gauge, "A level."));
    ASSERT_TRUE(metrics.Declare("x_seconds", MetricKind::Histogram, "Times.", {0.5, 1, 2.5}));
    metrics.Add("x_total", {{"modem", "a\"b\\c\nd"}});
    metrics.Add("x_total", {{"modem", "a\"b\\c\nd"}}, 2);
    metrics.Set("x_level", {}, -113);
    metrics.Set("x_level", {{"modem", "m"}}, 0.1);
    for (const double seconds : {0.2, 0.5, 0.7, 3.0}) {
        metrics.Observe("x_seconds", {{"modem", "m"}}, seconds);
    }
    EXPECT_EQ(metrics.Render(),
              "# HELP x_total Things.\\nCounted \\\\ here.\n"
              "# TYPE x_total counter\n"
              "x_total{modem=\"a\\\"b\\\\c\\nd\"} 3\n"
              "# HELP x_level A level.\n"
              "# TYPE x_level gauge\n"
              "x_level -113\n"
              "x_level{modem=\"m\"} 0.1\n"
              "# HELP x_seconds Times.\n"
              "# TYPE x_seconds histogram\n"
              "x_seconds_bucket{modem=\"m\",le=\"0.5\"} 2\n"
              "x_seconds_bucket{modem=\"m\",le=\"1\"} 3\n"
              "x_seconds_bucket{modem=\"m\",le=\"2.5\"} 3\n"
              "x_seconds_bucket{modem=\"m\",le=\"+Inf\"} 4\n"
              "x_seconds_sum{modem=\"m\"} 4.4\n"
              "x_seconds_count{modem=\"m\"} 4\n");
}

TEST(Metrics, UsesThatWouldBreakTheFormatAreIgnored) {
    CMetrics metrics;
    EXPECT_FALSE(metrics.Declare("1bad", MetricKind::Counter, "h"));
    EXPECT_FALSE(metrics.Declare("bad-name", MetricKind::Counter, "h"));
    EXPECT_FALSE(metrics.Declare("h", MetricKind::Histogram, "h", {2, 1}));
    ASSERT_TRUE(metrics.Declare("c_total", MetricKind::Counter, "h"));
    EXPECT_FALSE(metrics.Declare("c_total", MetricKind::Gauge, "h"));
    ASSERT_TRUE(metrics.Declare("h", MetricKind::Histogram, "h", {1}));
    metrics.Add("c_total", {}, -1);          // a counter never falls
    metrics.Set("c_total", {}, 5);           // not a gauge
    metrics.Add("unknown_total", {});        // never declared
    metrics.Add("c_total", {{"__x", "1"}});  // reserved label name
    metrics.Add("c_total", {{"a-b", "1"}});  // invalid label name
    metrics.Observe("h", {{"le", "1"}}, 1);  // le is the histogram's own
    EXPECT_EQ(metrics.Render(),
              "# HELP c_total h\n# TYPE c_total counter\n"
              "# HELP h h\n# TYPE h histogram\n");
}

TEST(Metrics, CollectorsRunAtEachRenderAndClearTheirGauges) {
    CMetrics metrics;
    metrics.Declare("g", MetricKind::Gauge, "h");
    int round = 0;
    metrics.AddCollector([&round](CMetrics& m) {
        m.Clear("g");
        ++round;
        m.Set("g", {{"n", std::to_string(round)}}, round);
    });
    metrics.Render();
    EXPECT_EQ(metrics.Render(), "# HELP g h\n# TYPE g gauge\ng{n=\"2\"} 2\n");
}

TEST(Metrics, CountsFromManyThreadsAreAllKept) {
    CMetrics metrics;
    DeclareServiceMetrics(metrics, "1.2.3");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&metrics] {
            for (int i = 0; i < 1000; ++i) {
                metrics.Add(kHookFailures, {{"hook", "mqtt"}});
                metrics.Observe(kSendSeconds, {{"modem", "m"}}, 1.5);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(metrics.Get(kHookFailures, {{"hook", "mqtt"}}), 8000);
    EXPECT_EQ(metrics.Get(kSendSeconds, {{"modem", "m"}}), 8000);
    const std::string text = metrics.Render();
    EXPECT_NE(text.find("atsmsd_build_info{version=\"1.2.3\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("atsmsd_hook_failures_total{hook=\"exec\"} 0\n"), std::string::npos);
    EXPECT_NE(text.find("atsmsd_send_seconds_bucket{modem=\"m\",le=\"1\"} 0\n"), std::string::npos);
    EXPECT_NE(text.find("atsmsd_send_seconds_bucket{modem=\"m\",le=\"2\"} 8000\n"),
              std::string::npos);
}

}  // namespace
}  // namespace atsms::smsd
