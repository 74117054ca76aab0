// Threshold ranges as monitoring plugins write them: "10" (alert outside 0..10), "10:" (below
// 10), "~:10" (above 10), "10:20" (outside 10..20), "@10:20" (inside 10..20).
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zor::monitoring {

struct ThresholdRange {
  double start = 0;
  double end = std::numeric_limits<double>::infinity();  // -inf / +inf for "~" and an open end
  bool alertInside = false;
  std::string text;  // as written, for the performance data

  // Whether a value raises the alert of this range.
  bool Alerts(double value) const;
};

// The range written in `text`; nullopt with `error` set when it does not parse.
std::optional<ThresholdRange> ParseThresholdRange(std::string_view text, std::string& error);

}  // namespace zor::monitoring
