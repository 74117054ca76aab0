// The verdict of a check on a snapshot, in the form monitoring plugins give it: a state (exit
// code), one status line and performance data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitoring/ServerSnapshot.h"
#include "monitoring/ThresholdRange.h"

namespace zor::monitoring {

enum class CheckState { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };
enum class CheckMode { Server, LicenseEnd, Usage, Borrow };

const char* StateName(CheckState state);
// "server", "license-end", "usage", "borrow"; nullopt for any other word.
std::optional<CheckMode> ParseCheckMode(std::string_view word);

struct CheckRequest {
  CheckMode mode = CheckMode::Server;
  // "all" (or empty), "system:N", "module:N", or a system's or module's name (any case).
  std::string item;
  bool percent = false;  // usage and borrowing as a share of the total or limit
  std::optional<ThresholdRange> warning;
  std::optional<ThresholdRange> critical;
};

struct CheckResult {
  CheckState state = CheckState::Unknown;
  std::string text;
  std::vector<std::string> perfData;  // 'label'=value[UOM];warn;crit;min;max

  // "ZOR <STATE> - <text>[ | <perf data>]"
  std::string Line() const;
};

CheckResult UnknownResult(std::string text);

// The license end check warns at 30 days and is critical at 7 unless told otherwise.
inline constexpr std::string_view kLicenseEndWarning = "30:";
inline constexpr std::string_view kLicenseEndCritical = "7:";

CheckResult EvaluateCheck(const ServerSnapshot& snapshot, const CheckRequest& request,
                          std::int64_t nowUnix);

}  // namespace zor::monitoring
