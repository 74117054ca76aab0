// The exporter's metrics: every snapshot value as a gauge in the Prometheus text exposition
// format, or in OpenMetrics (the same lines ending in "# EOF").
#pragma once

#include <cstdint>
#include <string>

#include "monitoring/ServerSnapshot.h"

namespace zor::monitoring {

enum class MetricsFormat { Prometheus, OpenMetrics };

inline constexpr const char* kPrometheusContentType = "text/plain; version=0.0.4; charset=utf-8";
inline constexpr const char* kOpenMetricsContentType =
    "application/openmetrics-text; version=1.0.0; charset=utf-8";

// `latest` is the last poll; `lastGood` the last one that reached the server (its licenses and
// connections are served while the server is away), or nullptr when none has.
std::string RenderMetrics(const ServerSnapshot& latest, const ServerSnapshot* lastGood,
                          MetricsFormat format);

// A label value escaped as the format wants: backslash, double quote and line feed.
std::string EscapeLabelValue(const std::string& value);

}  // namespace zor::monitoring
