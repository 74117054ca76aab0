// Turns the records of a report log into usage figures in one pass, in memory that grows with
// the license items, the open sessions and borrows and the length of the period, never with the
// number of lines. The rules (pairing, server restarts, open ends, borrows, duplicates, capacity)
// are those the README's usage section writes down.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serverdata/ReportRecord.h"
#include "usage/UsageFigures.h"
#include "usage/UsageLine.h"

namespace zor::usage {

class CUsageAnalyzer {
 public:
  // The name of a system (module false) or module item.
  using ItemName = std::function<std::string(bool module, std::int32_t number)>;

  // The period [from, end) in UTC seconds (end behind its last second); local hours and days
  // under the process's time-zone rules unless utc.
  CUsageAnalyzer(std::int64_t from, std::int64_t end, bool utc);
  ~CUsageAnalyzer();
  CUsageAnalyzer(const CUsageAnalyzer&) = delete;
  CUsageAnalyzer& operator=(const CUsageAnalyzer&) = delete;

  // One record of log source 1 (primary) or 2 (standby). Records are taken in time order; one
  // stamped before the record before it counts at that record's time.
  void Add(const CReportRecord& record, std::int32_t source);
  // The same taken apart already (by a reading thread): the fields behind the action are read
  // when NeedsRest says so.
  void Add(const UsageLine& line);
  // What was read: the caller fills the inputs' part.
  UsageHead& Head() { return head_; }

  // Closes the period and hands the figures out; the analyser is spent.
  UsageFigures Finish(const ItemName& names);

  // The width of the chart's time buckets for a period: from a minute up, at most ~2000 buckets.
  static std::int64_t BucketSeconds(std::int64_t periodSeconds);

 private:
  // Checks and counts the record; false when it is refused, outside the period or a server
  // event (which it handles). t: its time as the analysis counts it.
  bool Take(const UsageLine& line, std::int64_t& t);
  void Apply(const UsageLine& line, std::int64_t t);

  struct State;
  UsageHead head_;
  std::unique_ptr<State> state_;
};

}  // namespace zor::usage
