// One element of a report definition: a head line, a section or a column of a section.
#pragma once

#include <cstdint>
#include <list>

#include "foundation/String.h"

namespace zor {

// Element and section kinds. 1 and 2 are lines; 3 to 5 exist only as section records; 6 to 25
// are columns.
enum ReportKind : std::int16_t {
  kKindLineSpacing = 1,
  kKindText = 2,
  kKindList = 3,
  kKindSummary = 4,
  kKindDefaultBundleSummary = 5,
  kKindUserName = 6,
  kKindUserId = 7,
  kKindUserHostId = 8,
  kKindUserComputer = 9,
  kKindDateTime = 10,
  kKindAction = 11,
  kKindState = 12,
  kKindBundle = 13,
  kKindModule = 14,
  kKindTotalIssued = 15,
  kKindTotalInUse = 16,
  kKindTotalBorrowIssued = 17,
  kKindTotalBorrowed = 18,
  kKindTotalFree = 19,
  kKindEventId = 20,
  kKindTotalChanging = 21,
  kKindActionTime = 22,
  kKindExpireTime = 23,
  kKindLogFrom = 24,
  kKindSingleLog = 25,
};

// Selection modes of a section: bit 1 from the log, bit 2 the present state.
inline constexpr std::int16_t kModeLog = 1;
inline constexpr std::int16_t kModePresent = 2;

struct CReportingCtrl {
  std::int16_t kind = 0;
  // Line count of a line spacing; selection mode of a section; else 0.
  std::int16_t number = 0;
  // A text line's text, a column's filter (empty: none) or a section's heading line.
  String text;
  // A column's output format; empty for the default.
  String format;
  bool numericFilter = false;
  bool skip = false;
  // The section record (in the top list) a column belongs to; nullptr for head records and
  // for the section records themselves.
  const CReportingCtrl* section = nullptr;
};

// A list keeps its records in place, so section references stay valid while it grows.
using CReportingCtrlList = std::list<CReportingCtrl>;

}  // namespace zor
