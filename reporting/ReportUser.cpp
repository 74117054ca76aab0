/*
 * Copies a parsed log record into an event. Fill overwrites an existing event and reuses its
 * strings and lists, so one event can be refilled for each record.
 */
#include "reporting/ReportUser.h"

namespace zor {

CReportUser CReportUser::FromRecord(const CReportRecord& record, std::int32_t source) {
  CReportUser event;
  event.Fill(record, source);
  return event;
}

void CReportUser::Fill(const CReportRecord& record, std::int32_t source) {
  eventId = record.eventId;
  userId = record.userId;
  computer.assign(record.computer);
  hostId.assign(record.userHostId);
  user.assign(record.user);
  domain.assign(record.domain);
  timestamp = record.timestamp;
  action = record.action;
  logSource = source;
  statusCode = record.GetStatusCode();
  failedSystem = record.GetReference0();
  failedModule = record.GetReference1();
  actor = record.GetActor(messageCode);
  // The expiry time is set only when the record has one.
  date3 = DateTimeValue();
  record.GetDateGroup(singleLog, date1, date2, date3);
  bundle.assign(record.bundle);
  pool = record.flag10;
  // Cleared first, keeping their capacity, so nothing of an earlier record's lists remains.
  systems.clear();
  modules.clear();
  record.GetItemList0(systems);
  record.GetItemList1(modules);
}

}  // namespace zor
