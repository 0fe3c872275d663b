// The service's metrics for Prometheus: counters, gauges and histograms by name and labels,
// which any part increments from any thread, rendered in the text exposition format 0.0.4
// (GET /metrics). For whoever counts something:
//   metrics.Add(kHookFailures, {{"hook", "mqtt"}});          // a counter, one more
//   metrics.Observe(kSendSeconds, {{"modem", name}}, 2.5);  // a histogram
//   metrics.Set(kModemUp, {{"modem", name}}, 1);            // a gauge
// A family is declared once (DeclareServiceMetrics declares the service's), before it is
// used; a use of an undeclared name, or of a name as another kind, is ignored, so that a
// typo cannot make the exposition invalid. Gauges that are read from elsewhere at the scrape
// (the store's counts) come from collectors, which Render calls first.
#ifndef ATSMS_SMSD_METRICS_H
#define ATSMS_SMSD_METRICS_H

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace atsms::smsd {

using MetricLabels = std::vector<std::pair<std::string, std::string>>;

enum class MetricKind { Counter, Gauge, Histogram };

// The service's families.
constexpr const char* kMessages = "atsmsd_messages";
constexpr const char* kSent = "atsmsd_sent_total";
constexpr const char* kReceived = "atsmsd_received_total";
constexpr const char* kSendErrors = "atsmsd_send_errors_total";
constexpr const char* kSendSeconds = "atsmsd_send_seconds";
constexpr const char* kModemUp = "atsmsd_modem_up";
constexpr const char* kModemSignalDbm = "atsmsd_modem_signal_dbm";
constexpr const char* kModemRegistered = "atsmsd_modem_registered";
constexpr const char* kModemBalance = "atsmsd_modem_balance";
constexpr const char* kQueueOldestSeconds = "atsmsd_queue_oldest_seconds";
constexpr const char* kHttpRequests = "atsmsd_http_requests_total";
constexpr const char* kHookFailures = "atsmsd_hook_failures_total";
constexpr const char* kBuildInfo = "atsmsd_build_info";

// Whether name is a valid metric name ([a-zA-Z_:][a-zA-Z0-9_:]*) or label name
// ([a-zA-Z_][a-zA-Z0-9_]*, not beginning with "__").
bool IsMetricName(const std::string& name);
bool IsLabelName(const std::string& name);

class CMetrics {
public:
    CMetrics() = default;
    CMetrics(const CMetrics&) = delete;
    CMetrics& operator=(const CMetrics&) = delete;

    // Families are rendered in the order they were declared. A histogram's bounds are its
    // buckets' upper bounds, ascending (+Inf is added). False for an invalid or taken name.
    bool Declare(const std::string& name, MetricKind kind, const std::string& help,
                 std::vector<double> bounds = {});

    // A counter grows by amount (never negative: a negative amount is ignored).
    void Add(const std::string& name, const MetricLabels& labels, double amount = 1);
    void Set(const std::string& name, const MetricLabels& labels, double value);
    void Observe(const std::string& name, const MetricLabels& labels, double value);
    // Removes every series of a gauge family (a collector that sets them all anew).
    void Clear(const std::string& name);
    // The value of a counter's or gauge's series (0 when it has none); for the tests.
    double Get(const std::string& name, const MetricLabels& labels) const;

    // Called by Render, in order, before the families are written (outside the lock).
    void AddCollector(std::function<void(CMetrics&)> collector);
    std::string Render();

private:
    struct Series {
        double value = 0;
        std::vector<double> buckets;  // counts per bound, not cumulative
        double sum = 0;
        double count = 0;
    };
    struct Family {
        std::string name;
        MetricKind kind = MetricKind::Counter;
        std::string help;
        std::vector<double> bounds;
        std::map<MetricLabels, Series> series;
    };
    Family* Find(const std::string& name, MetricKind kind);

    // One render at a time, so that a collector's clearing and setting anew is never seen
    // half done.
    std::mutex m_rendering;
    mutable std::mutex m_mutex;
    std::vector<Family> m_families;
    std::vector<std::function<void(CMetrics&)>> m_collectors;
};

// Declares the service's families, with build_info for version and every hook's failures
// at 0 (a counter that is there before its first failure makes rate() work from the start).
void DeclareServiceMetrics(CMetrics& metrics, const std::string& version);

}  // namespace atsms::smsd

#endif
