/*
 * Turns one ServerSnapshot and one CheckRequest into a CheckResult in the monitoring-plugin form.
 * EvaluateCheck handles a server that did not answer itself, and otherwise hands off by mode:
 * ServerCheck grades the poll time, LicenseEndCheck grades the whole days left, and UsageCheck
 * sums each system or module over its packets (SumItems), picks the requested ones (SelectItems)
 * and grades each. All three grade a number through StateOf against the request's optional ranges
 * and write performance data through Perf, so the thresholds shown there are the ones applied.
 * CheckResult::Line then joins state, text and data into the single output line.
 */
#include "monitoring/CheckEvaluation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zor::monitoring {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0) out.resize(out.size() - 2);
  return out;
}

// A text from outside (a server or item name) on the one status line: a line end would start a
// second line and a "|" would start the performance data, so both become harmless characters.
std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each control byte (tab, CR, LF, DEL) becomes one space and each "|" becomes "/"; all other
  // bytes, UTF-8 included, pass through unchanged.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += ' ';
    } else if (c == '|') {
      out += '/';
    } else {
      out += c;
    }
  }
  return out;
}

// Quotes the label for performance data after OneLine has cleaned it: "it's" becomes 'it''s' and
// "a=b" becomes 'a_b'.
std::string PerfLabel(std::string_view label) {
  std::string out = "'";
  for (char c : OneLine(label)) {
    if (c == '\'') out += '\'';  // a quote inside a label is written twice
    if (c == '=') c = '_';       // "=" ends a label
    out += c;
  }
  return out + "'";
}

// Builds one performance data entry; an absent threshold leaves its field empty. With no
// thresholds, ("time", "0.123", "s", min "0", max "") gives 'time'=0.123s;;;0; with an empty
// maximum.
std::string Perf(std::string_view label, const std::string& value, std::string_view unit,
                 const CheckRequest& request, const std::string& min, const std::string& max) {
  return PerfLabel(label) + "=" + value + std::string(unit) + ";" +
         (request.warning ? request.warning->text : "") + ";" +
         (request.critical ? request.critical->text : "") + ";" + min + ";" + max;
}

// Critical is tested first, so a value that both ranges alert on is Critical; with neither range
// set, every value is Ok.
CheckState StateOf(double value, const CheckRequest& request) {
  if (request.critical && request.critical->Alerts(value)) return CheckState::Critical;
  if (request.warning && request.warning->Alerts(value)) return CheckState::Warning;
  return CheckState::Ok;
}

// The calendar date in UTC, as YYYY-MM-DD.
std::string DateText(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

// Lowers byte by byte with std::tolower, casting to unsigned char first because tolower takes
// values in that range; SelectItems compares requests and names this way, so case is ignored.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

CheckResult ServerCheck(const ServerSnapshot& snapshot, const CheckRequest& request) {
  CheckResult result;
  // The graded value is the poll time in seconds, so thresholds for this mode are given in
  // seconds.
  result.state = StateOf(snapshot.pollSeconds, request);
  result.text = snapshot.serverName + " answers at " + snapshot.address + " (" +
                RoleName(snapshot.role) +
                (snapshot.role == ServerRole::Standalone ? "" : ", active") + ")";
  char seconds[32];
  // The perf value has three decimals, so 0.1234 s gives "0.123"; the minimum is 0 and there is no
  // maximum.
  std::snprintf(seconds, sizeof seconds, "%.3f", snapshot.pollSeconds);
  result.perfData.push_back(Perf("time", seconds, "s", request, "0", ""));
  return result;
}

CheckResult LicenseEndCheck(const ServerSnapshot& snapshot, const CheckRequest& request,
                            std::int64_t nowUnix) {
  CheckResult result;
  // An unlimited license is Ok whatever the thresholds, and adds no performance data.
  if (snapshot.licenseUnlimited) {
    result.state = CheckState::Ok;
    result.text = "the license of " + snapshot.serverName + " does not end";
    return result;
  }
  // For a past end the division rounds away from zero so that days stay rounded down: one second
  // past the end gives -((1 + 86399) / 86400) = -1, not 0.
  const std::int64_t left = snapshot.licenseEndUnix - nowUnix;
  // Whole days, rounded down: a license ending in 6 days and 23 hours has 6 days left.
  const std::int64_t days =
      left >= 0 ? left / kSecondsPerDay : -((-left + kSecondsPerDay - 1) / kSecondsPerDay);
  // Thresholds apply to whole days left, which are negative once the license has ended.
  result.state = StateOf(static_cast<double>(days), request);
  const std::string date = DateText(snapshot.licenseEndUnix);
  if (left >= 0) {
    result.text = "the license of " + snapshot.serverName + " ends in " + std::to_string(days) +
                  (days == 1 ? " day (" : " days (") + date + ")";
  } else {
    result.text = "the license of " + snapshot.serverName + " ended on " + date;
  }
  result.perfData.push_back(Perf("days_left", std::to_string(days), "", request, "", ""));
  return result;
}

// One system or module, its counters summed over the packets that hold it.
struct ItemSum {
  bool isSystem = true;
  std::uint16_t itemId = 0;
  std::string name;
  std::int64_t used = 0;   // in use, or borrowed
  std::int64_t limit = 0;  // total, or borrow limit
};

// Merges the per-packet rows into one sum per kind and item number, in the order each first
// appears and with the name of that first row; borrow sums borrowed and borrow limit instead of in
// use and total. The search for an existing sum is linear.
std::vector<ItemSum> SumItems(const ServerSnapshot& snapshot, bool borrow) {
  std::vector<ItemSum> sums;
  for (const ItemUsage& item : snapshot.items) {
    auto found = std::find_if(sums.begin(), sums.end(), [&](const ItemSum& s) {
      return s.isSystem == item.isSystem && s.itemId == item.itemId;
    });
    if (found == sums.end()) {
      sums.push_back(ItemSum{item.isSystem, item.itemId, item.name, 0, 0});
      // Points found at the new entry so the counters below add into it.
      found = sums.end() - 1;
    }
    found->used += borrow ? item.borrowed : item.inUse;
    found->limit += borrow ? item.borrowLimit : item.total;
  }
  return sums;
}

// The items the request names; false when it names one the server does not have.
bool SelectItems(const std::vector<ItemSum>& all, const std::string& item,
                 std::vector<ItemSum>& chosen) {
  // Lower-cased before matching, so "ALL", "System:3" and item names in any case are accepted.
  const std::string wanted = Lower(item);
  if (wanted.empty() || wanted == "all") {
    chosen = all;
    return true;
  }
  // A prefix decides the lookup: "module:12" takes the sum of module 12. The digits must be
  // nonempty and all decimal, so "module:" and "module:12a" give false. A name that starts with
  // one of the prefixes is never matched by name.
  for (const char* kind : {"system:", "module:"}) {
    if (wanted.rfind(kind, 0) != 0) continue;
    const std::string digits = wanted.substr(std::string_view(kind).size());
    char* end = nullptr;
    const long number = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0') return false;
    const bool system = kind[0] == 's';
    for (const ItemSum& sum : all) {
      if (sum.isSystem == system && sum.itemId == number) chosen.push_back(sum);
    }
    return !chosen.empty();
  }
  // Otherwise every sum whose lower-cased name equals the request is chosen; false when none does.
  for (const ItemSum& sum : all) {
    if (Lower(sum.name) == wanted) chosen.push_back(sum);
  }
  return !chosen.empty();
}

CheckResult UsageCheck(const ServerSnapshot& snapshot, const CheckRequest& request) {
  const bool borrow = request.mode == CheckMode::Borrow;
  std::vector<ItemSum> items;
  // Unknown, not Critical, when the request names nothing on the server; "all" on a server with no
  // items still succeeds with an empty list, handled after the loop.
  if (!SelectItems(SumItems(snapshot, borrow), request.item, items)) {
    return UnknownResult("no system or module '" + request.item + "' on " + snapshot.serverName);
  }
  CheckResult result;
  result.state = CheckState::Ok;
  const char* verb = borrow ? " borrowed" : " in use";
  std::vector<std::pair<CheckState, std::string>> alerts;
  std::int64_t used = 0;
  std::int64_t limit = 0;
  for (const ItemSum& item : items) {
    used += item.used;
    limit += item.limit;
    // Against a limit of 0 anything used is all there is and more: 100 %, and said so.
    const double share =
        item.limit > 0  ? 100.0 * static_cast<double>(item.used) / static_cast<double>(item.limit)
        : item.used > 0 ? 100.0
                        : 0.0;
    // Thresholds compare against the share when percent is set, else against the raw count: 9 of
    // 10 is graded as 90 or as 9.
    const double value = request.percent ? share : static_cast<double>(item.used);
    const CheckState state = StateOf(value, request);
    // For example "Base: 9 of 10 in use (90%)" with percent, or "Base: 3 in use, none licensed"
    // against a limit of 0.
    std::string said = item.name + ": " + std::to_string(item.used);
    if (item.limit > 0) {
      said += " of " + std::to_string(item.limit) + verb;
    } else {
      said += std::string(verb) + (borrow ? ", no borrowing allowed" : ", none licensed");
    }
    if (request.percent) said += " (" + Number(share) + "%)";
    if (state != CheckState::Ok) alerts.emplace_back(state, said);
    // The overall state is the worst item state, by the enum order Ok < Warning < Critical.
    if (static_cast<int>(state) > static_cast<int>(result.state)) result.state = state;
    // With one item, its own line is the text; with several, the text is set after the loop.
    if (items.size() == 1) result.text = said;
    // Percent data run from 0 to 100; count data run from 0 to the item's limit.
    result.perfData.push_back(request.percent
                                  ? Perf(item.name, Number(share), "%", request, "0", "100")
                                  : Perf(item.name, std::to_string(item.used), "", request, "0",
                                         std::to_string(item.limit)));
  }
  if (items.empty()) {
    result.text = snapshot.serverName + " holds no licenses";
  } else if (!alerts.empty() && items.size() > 1) {
    // Several items with alerts: only the alerting ones are listed, Critical before Warning, and
    // the stable sort keeps items of the same state in their order.
    std::stable_sort(alerts.begin(), alerts.end(), [](const auto& a, const auto& b) {
      return static_cast<int>(a.first) > static_cast<int>(b.first);
    });
    for (const auto& [state, said] : alerts) {
      result.text += (result.text.empty() ? "" : ", ") + said;
    }
  } else if (items.size() > 1) {
    // Several items and no alert: a summary, e.g. "5 of 20 in use over 2 systems and modules".
    result.text = std::to_string(used) + " of " + std::to_string(limit) + verb + " over " +
                  std::to_string(items.size()) + " systems and modules";
  }
  return result;
}

}  // namespace

// Unknown and any value not listed give "UNKNOWN".
const char* StateName(CheckState state) {
  switch (state) {
    case CheckState::Ok:
      return "OK";
    case CheckState::Warning:
      return "WARNING";
    case CheckState::Critical:
      return "CRITICAL";
    case CheckState::Unknown:
      break;
  }
  return "UNKNOWN";
}

// The words are matched exactly, case included.
std::optional<CheckMode> ParseCheckMode(std::string_view word) {
  if (word == "server") return CheckMode::Server;
  if (word == "license-end") return CheckMode::LicenseEnd;
  if (word == "usage") return CheckMode::Usage;
  if (word == "borrow") return CheckMode::Borrow;
  return std::nullopt;
}

std::string CheckResult::Line() const {
  // OneLine also cleans the text here, so text built from server names cannot break the single
  // line; the first perf entry follows " | " and each later one a space.
  std::string line = std::string("ZOR ") + StateName(state) + " - " + OneLine(text);
  for (std::size_t i = 0; i < perfData.size(); ++i) line += (i == 0 ? " | " : " ") + perfData[i];
  return line;
}

CheckResult UnknownResult(std::string text) {
  CheckResult result;
  result.state = CheckState::Unknown;
  result.text = std::move(text);
  return result;
}

CheckResult EvaluateCheck(const ServerSnapshot& snapshot, const CheckRequest& request,
                          std::int64_t nowUnix) {
  if (!snapshot.up) {
    CheckResult result;
    // The server check is about whether it answers; the others cannot tell without it.
    result.state = request.mode == CheckMode::Server ? CheckState::Critical : CheckState::Unknown;
    result.text = snapshot.serverName + " does not answer: " + snapshot.failure;
    return result;
  }
  // Usage and Borrow share UsageCheck, which tells them apart by request.mode.
  switch (request.mode) {
    case CheckMode::Server:
      return ServerCheck(snapshot, request);
    case CheckMode::LicenseEnd:
      return LicenseEndCheck(snapshot, request, nowUnix);
    case CheckMode::Usage:
    case CheckMode::Borrow:
      break;
  }
  return UsageCheck(snapshot, request);
}

}  // namespace zor::monitoring
