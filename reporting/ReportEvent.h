// One event of a collected report as the output reads it: the fields of CReportUser, its texts
// viewing the event list's text pool and its items decoded for the event at hand.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "reporting/ReportUser.h"
#include "serverdata/ReportRecord.h"

namespace zor {

class CReportEventList;

class CReportEvent {
 public:
  std::int32_t eventId = 0;
  std::int32_t userId = 0;
  DateTimeValue timestamp;
  std::int32_t action = 0;
  std::int32_t logSource = 1;
  StringView user;
  StringView domain;
  StringView computer;
  StringView hostId;

  // Valid once complete.
  std::int32_t statusCode = 0;
  std::int32_t failedSystem = 0;
  std::int32_t failedModule = 0;
  std::int32_t messageCode = 0;
  StringView actor;
  std::int32_t singleLog = 0;
  bool pool = false;
  DateTimeValue date1;
  DateTimeValue date2;
  DateTimeValue date3;
  StringView bundle;
  std::span<const CSMReport> systems;
  std::span<const CSMReport> modules;

  // Until then only the fields up to `logSource` and the texts up to `hostId` hold the event's
  // values; an event whose line was read only as far as its action is read on now.
  bool IsComplete() const { return complete_; }
  void Complete() {
    if (!complete_) CompleteTail();
  }
  // The whole event on its own into `out` (every field).
  void CopyTo(CReportUser& out) const;

 private:
  friend class CReportEventList;
  void CompleteTail();

  const CReportEventList* list_ = nullptr;
  std::uint32_t index_ = 0xFFFFFFFF;
  bool complete_ = false;
  std::vector<CSMReport> items_;  // systems, then modules
  // The texts of an event completed from its kept line.
  String actorText_;
  String bundleText_;
};

}  // namespace zor
