#include "reporting/ReportUser.h"

namespace zor {

CReportUser CReportUser::FromRecord(const CReportRecord& record, std::int32_t source) {
  CReportUser event;
  event.Fill(record, source);
  return event;
}

void CReportUser::Fill(const CReportRecord& record, std::int32_t source) {
  FillHead(record, record.Texts(), StringView(), source);
  FillTail(record);
}

void CReportUser::FillHead(const CReportRecord& head, const CReportRecord::LeadingTexts& texts,
                           StringView rest, std::int32_t source) {
  eventId = head.eventId;
  userId = head.userId;
  computer.assign(texts.computer);
  hostId.assign(texts.userHostId);
  user.assign(texts.user);
  domain.assign(texts.domain);
  timestamp = head.timestamp;
  action = head.action;
  logSource = source;
  rest_.assign(rest);
  complete_ = false;
}

void CReportUser::CompleteTail() {
  // One record per thread serves every completion; its strings keep their storage.
  thread_local CReportRecord tail;
  tail.ParseLineRest(rest_, kHeadFields);
  FillTail(tail);
}

void CReportUser::FillTail(const CReportRecord& record) {
  statusCode = record.GetStatusCode();
  failedSystem = record.GetReference0();
  failedModule = record.GetReference1();
  actor = record.GetActor(messageCode);
  // The expiry time is set only when the record has one.
  date3 = DateTimeValue();
  record.GetDateGroup(singleLog, date1, date2, date3);
  bundle.assign(record.bundle);
  pool = record.flag10;
  systems.clear();
  modules.clear();
  record.GetItemList0(systems);
  record.GetItemList1(modules);
  rest_.clear();
  complete_ = true;
}

}  // namespace zor
