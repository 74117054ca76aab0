// One event of a report: a report log record, or a connection of the server's present state.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"

namespace zor {

// An event on its own; the event list keeps them compact (CReportEventList).
class CReportUser {
 public:
  std::int32_t eventId = 0;
  std::int32_t userId = 0;  // 0 for events that belong to no connection
  DateTimeValue timestamp;  // UTC
  std::int32_t action = 0;
  std::int32_t logSource = 1;  // 1 primary log, 2 standby log
  String user;
  String domain;
  String computer;
  String hostId;
  std::int32_t statusCode = 0;
  std::int32_t failedSystem = 0;
  std::int32_t failedModule = 0;
  std::int32_t messageCode = 0;
  String actor;
  std::int32_t singleLog = 0;
  bool pool = false;
  DateTimeValue date1;
  DateTimeValue date2;
  DateTimeValue date3;
  String bundle;
  std::vector<CSMReport> systems;
  std::vector<CSMReport> modules;

  // The event of a parsed log record.
  static CReportUser FromRecord(const CReportRecord& record, std::int32_t source);
  // Overwrites every field with those of the record, keeping the storage of texts and lists.
  void Fill(const CReportRecord& record, std::int32_t source);
};

}  // namespace zor
