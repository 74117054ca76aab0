// One event of a report: a report log record, or a connection of the server's present state.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"

namespace zor {

// The fields of the leading part of a log line come first: collecting touches only them.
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

 private:
  String rest_;  // the text of fields kHeadFields and later while not complete
  bool complete_ = true;

 public:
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

  // Log lines are many and few of them are written: an event may be filled from the leading
  // fields of its line (CReportRecord::ParseLineHead with kHeadFields) and keep the text of the
  // others, to be read by Complete when the event is written. Until then only the fields up to
  // `action`, with `timestamp` and `logSource`, hold the event's values.
  static constexpr int kHeadFields = CReportRecord::kLeadingFields;
  // The numbers come from `head`, the texts from `texts` (CReportRecord::ParseLineHead with
  // texts, or the record's own: CReportRecord::Texts).
  void FillHead(const CReportRecord& head, const CReportRecord::LeadingTexts& texts,
                StringView rest, std::int32_t source);
  bool IsComplete() const { return complete_; }
  // Reads the kept text into the remaining fields; nothing when the event is complete.
  void Complete() {
    if (!complete_) CompleteTail();
  }

 private:
  void FillTail(const CReportRecord& record);
  void CompleteTail();
};

}  // namespace zor
