#include "atsmsd/Metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace atsms::smsd {

namespace {

bool IsNameChar(char c, bool first, bool colon) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return letter || (colon && c == ':') || (!first && c >= '0' && c <= '9');
}

bool IsName(const std::string& name, bool colon) {
    if (name.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!IsNameChar(name[i], i == 0, colon)) {
            return false;
        }
    }
    return true;
}

// The shortest text that reads back as the same double, as the format writes numbers.
std::string Number(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    char text[40];
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(text, sizeof(text), "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

// A label value with \, " and line feeds escaped; help texts escape only \ and line feeds.
std::string Escaped(const std::string& text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' && quotes) {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out;
}

std::string LabelText(const MetricLabels& labels, const std::string& le = std::string()) {
    if (labels.empty() && le.empty()) {
        return std::string();
    }
    std::string out = "{";
    for (const auto& [name, value] : labels) {
        if (out.size() > 1) {
            out += ',';
        }
        out += name + "=\"" + Escaped(value, true) + '"';
    }
    if (!le.empty()) {
        out += std::string(out.size() > 1 ? "," : "") + "le=\"" + le + '"';
    }
    return out + "}";
}

// Labels with invalid names cannot be written: such a use is ignored like an unknown name.
bool LabelsValid(const MetricLabels& labels, MetricKind kind) {
    return std::all_of(labels.begin(), labels.end(), [kind](const auto& label) {
        return IsLabelName(label.first) && !(kind == MetricKind::Histogram && label.first == "le");
    });
}

const char* KindName(MetricKind kind) {
    switch (kind) {
        case MetricKind::Counter:
            return "counter";
        case MetricKind::Gauge:
            return "gauge";
        case MetricKind::Histogram:
            return "histogram";
    }
    return "untyped";
}

}  // namespace

bool IsMetricName(const std::string& name) {
    return IsName(name, true);
}

bool IsLabelName(const std::string& name) {
    return IsName(name, false) && name.compare(0, 2, "__") != 0;
}

bool CMetrics::Declare(const std::string& name, MetricKind kind, const std::string& help,
                       std::vector<double> bounds) {
    if (!IsMetricName(name) || !std::is_sorted(bounds.begin(), bounds.end()) ||
        std::adjacent_find(bounds.begin(), bounds.end()) != bounds.end()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Family& family : m_families) {
        if (family.name == name) {
            return false;
        }
    }
    Family family;
    family.name = name;
    family.kind = kind;
    family.help = help;
    if (kind == MetricKind::Histogram) {
        family.bounds = std::move(bounds);
    }
    m_families.push_back(std::move(family));
    return true;
}

CMetrics::Family* CMetrics::Find(const std::string& name, MetricKind kind) {
    for (Family& family : m_families) {
        if (family.name == name) {
            return family.kind == kind ? &family : nullptr;
        }
    }
    return nullptr;
}

void CMetrics::Add(const std::string& name, const MetricLabels& labels, double amount) {
    if (!(amount >= 0) || !LabelsValid(labels, MetricKind::Counter)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Family* family = Find(name, MetricKind::Counter)) {
        family->series[labels].value += amount;
    }
}

void CMetrics::Set(const std::string& name, const MetricLabels& labels, double value) {
    if (!LabelsValid(labels, MetricKind::Gauge)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Family* family = Find(name, MetricKind::Gauge)) {
        family->series[labels].value = value;
    }
}

void CMetrics::Observe(const std::string& name, const MetricLabels& labels, double value) {
    if (std::isnan(value) || !LabelsValid(labels, MetricKind::Histogram)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    Family* family = Find(name, MetricKind::Histogram);
    if (family == nullptr) {
        return;
    }
    Series& series = family->series[labels];
    series.buckets.resize(family->bounds.size());
    const auto bound = std::lower_bound(family->bounds.begin(), family->bounds.end(), value);
    if (bound != family->bounds.end()) {
        ++series.buckets[static_cast<std::size_t>(bound - family->bounds.begin())];
    }
    series.sum += value;
    ++series.count;
}

void CMetrics::Clear(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Family* family = Find(name, MetricKind::Gauge)) {
        family->series.clear();
    }
}

double CMetrics::Get(const std::string& name, const MetricLabels& labels) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Family& family : m_families) {
        if (family.name == name) {
            const auto found = family.series.find(labels);
            if (found == family.series.end()) {
                return 0;
            }
            return family.kind == MetricKind::Histogram ? found->second.count : found->second.value;
        }
    }
    return 0;
}

void CMetrics::AddCollector(std::function<void(CMetrics&)> collector) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_collectors.push_back(std::move(collector));
}

std::string CMetrics::Render() {
    std::lock_guard<std::mutex> rendering(m_rendering);
    std::vector<std::function<void(CMetrics&)>> collectors;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        collectors = m_collectors;
    }
    for (const auto& collector : collectors) {
        collector(*this);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string out;
    for (const Family& family : m_families) {
        out += "# HELP " + family.name + " " + Escaped(family.help, false) + "\n";
        out += "# TYPE " + family.name + " " + KindName(family.kind) + "\n";
        for (const auto& [labels, series] : family.series) {
            if (family.kind != MetricKind::Histogram) {
                out += family.name + LabelText(labels) + " " + Number(series.value) + "\n";
                continue;
            }
            double cumulative = 0;
            for (std::size_t i = 0; i < family.bounds.size(); ++i) {
                cumulative += i < series.buckets.size() ? series.buckets[i] : 0;
                out += family.name + "_bucket" + LabelText(labels, Number(family.bounds[i])) + " " +
                       Number(cumulative) + "\n";
            }
            out += family.name + "_bucket" + LabelText(labels, "+Inf") + " " +
                   Number(series.count) + "\n";
            out += family.name + "_sum" + LabelText(labels) + " " + Number(series.sum) + "\n";
            out += family.name + "_count" + LabelText(labels) + " " + Number(series.count) + "\n";
        }
    }
    return out;
}

void DeclareServiceMetrics(CMetrics& metrics, const std::string& version) {
    metrics.Declare(kBuildInfo, MetricKind::Gauge, "The service's version, always 1.");
    metrics.Set(kBuildInfo, {{"version", version}}, 1);
    metrics.Declare(kMessages, MetricKind::Gauge, "Outgoing messages in the store by state.");
    metrics.Declare(kQueueOldestSeconds, MetricKind::Gauge,
                    "Age of the oldest queued message in seconds, 0 when none is queued.");
    metrics.Declare(kSent, MetricKind::Counter,
                    "Messages sent by each modem since the service started.");
    metrics.Declare(kReceived, MetricKind::Counter,
                    "Messages received by each modem since the service started.");
    metrics.Declare(kSendErrors, MetricKind::Counter,
                    "Failed sends by modem and error code since the service started.");
    // From a few seconds on a good network to the minutes a modem may take to give up.
    metrics.Declare(kSendSeconds, MetricKind::Histogram,
                    "Seconds from the claim of a message to the modem's answer.",
                    {0.5, 1, 2, 3, 5, 10, 20, 30, 60, 120, 300});
    metrics.Declare(kModemUp, MetricKind::Gauge, "1 while the modem is connected, else 0.");
    metrics.Declare(kModemSignalDbm, MetricKind::Gauge,
                    "The modem's signal strength in dBm, as its last AT+CSQ gave it.");
    metrics.Declare(kModemRegistered, MetricKind::Gauge,
                    "1 while the modem is registered on a network, else 0.");
    metrics.Declare(kModemBalance, MetricKind::Gauge,
                    "The number in the last answer to the modem's balance code.");
    metrics.Declare(kHttpRequests, MetricKind::Counter,
                    "HTTP requests answered, by route pattern and status.");
    metrics.Declare(kHookFailures, MetricKind::Counter,
                    "Hook runs that failed (and will be tried again), by hook.");
    for (const char* hook : {"exec", "webhook", "mqtt"}) {
        metrics.Add(kHookFailures, {{"hook", hook}}, 0);
    }
}

}  // namespace atsms::smsd
