/*
 * Parses threshold texts of the forms "10", "10:", "~:10", "10:20" and "@10:20" into a
 * ThresholdRange and decides whether a value raises its alert. ParseThresholdRange strips an
 * optional '@', splits the rest at the first colon and reads each bound with ParseNumber.
 */
#include "monitoring/ThresholdRange.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zor::monitoring {
namespace {

// A whole decimal number and nothing else (no blanks, no "inf" or "nan").
bool ParseNumber(std::string_view text, double& value) {
  // The character filter rules out blanks, hex forms, "inf" and "nan" before strtod sees the text.
  if (text.empty()) return false;
  for (char c : text) {
    if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') {
      return false;
    }
  }
  // A string_view need not end in a NUL, so strtod gets a terminated copy.
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(copy.c_str(), &end);
  // The whole copy must be consumed, and an overflowing number fails through errno.
  return errno == 0 && end == copy.c_str() + copy.size() && std::isfinite(value);
}

}  // namespace

// For "10:20", 25 alerts and 15 does not; for "@10:20" it is the other way round.
bool ThresholdRange::Alerts(double value) const {
  const bool inside = value >= start && value <= end;
  return alertInside ? inside : !inside;
}

std::optional<ThresholdRange> ParseThresholdRange(std::string_view text, std::string& error) {
  ThresholdRange range;
  range.text = std::string(text);
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '@') {
    range.alertInside = true;
    rest.remove_prefix(1);
  }
  const auto colon = rest.find(':');
  std::string_view low =
      colon == std::string_view::npos ? std::string_view() : rest.substr(0, colon);
  // Without a colon the text is the end and the start stays 0, so "10" covers 0 to 10.
  std::string_view high = colon == std::string_view::npos ? rest : rest.substr(colon + 1);
  // An empty text, or a lone "@", has neither colon nor end and fails here.
  bool ok = colon != std::string_view::npos || !high.empty();
  if (ok && colon != std::string_view::npos) {
    if (low == "~") {
      range.start = -std::numeric_limits<double>::infinity();
    } else if (!low.empty()) {
      ok = ParseNumber(low, range.start);
    }
    // "10:" has an open end; ":" and "~:" bound nothing.
    if (ok && high.empty() && (low.empty() || low == "~")) ok = false;
  }
  if (ok && !high.empty()) ok = ParseNumber(high, range.end);
  // "20:10" gets its own message.
  if (ok && range.start > range.end) {
    error = "the threshold '" + range.text + "' starts above its end";
    return std::nullopt;
  }
  if (!ok) {
    error = "the threshold '" + range.text + "' is no range (write 10, 10:, ~:10, 10:20 or @10:20)";
    return std::nullopt;
  }
  return range;
}

}  // namespace zor::monitoring
