// Report log lines from the server's stream or a log folder: 8-bit and UTF-16 forms, and the
// compound fields taken apart afterwards.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"

namespace {

void TakeApart(const zor::CReportRecord& record) {
  (void)record.GetStatusCode();
  (void)record.GetReference0();
  (void)record.GetReference1();
  std::int32_t messageCode = 0;
  (void)record.GetActor(messageCode);
  std::vector<zor::CSMReport> items;
  record.GetItemList0(items);
  record.GetItemList1(items);
  std::int32_t n = 0;
  zor::DateTimeValue d1, d2, d3;
  record.GetDateGroup(n, d1, d2, d3);
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // 8-bit form, in place and from a view: the same record either way.
  std::string inPlace = bytes;
  zor::CReportRecord ansi;
  const bool ansiOk = ansi.ParseAnsiLine(inPlace.data());
  zor::CReportRecord fromView;
  Check(fromView.ParseAnsiLine(std::string_view(bytes)) == ansiOk);
  Check(fromView == ansi);
  Check(ansiOk || ansi == zor::CReportRecord());
  TakeApart(ansi);

  // UTF-16 form from the bytes taken as little-endian code units; the last byte picks the
  // field limit, including none and more than there are.
  zor::String wide;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    wide.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }
  const int maxFields = size > 0 ? data[size - 1] % 20 - 2 : zor::CReportRecord::kFieldCount;
  zor::CReportRecord record;
  const bool wideOk = record.ParseLine(wide, maxFields);
  Check(wideOk == (!wide.empty() && wide[0] == u'#'));
  TakeApart(record);

  // In two steps, the leading fields and then the rest, the line must read as in one.
  zor::CReportRecord whole;
  whole.ParseLine(wide);
  zor::CReportRecord twoSteps;
  zor::StringView rest;
  Check(twoSteps.ParseLineHead(wide, zor::CReportRecord::kLeadingFields, rest) == wideOk);
  twoSteps.ParseLineRest(rest, zor::CReportRecord::kLeadingFields);
  Check(twoSteps == whole);
  // The same with the leading texts left in the line.
  zor::CReportRecord::LeadingTexts texts;
  Check(twoSteps.ParseLineHead(wide, rest, texts) == wideOk);
  Check(twoSteps.action == whole.action);
  twoSteps.ReadLeadingNumbers(texts);
  twoSteps.user = texts.user;
  twoSteps.domain = texts.domain;
  twoSteps.computer = texts.computer;
  twoSteps.userHostId = texts.userHostId;
  twoSteps.ParseLineRest(rest, zor::CReportRecord::kLeadingFields);
  Check(twoSteps == whole);

  // The same ASCII bytes as UTF-16 must put every field in the same place as the 8-bit form
  // (only the hex-coded fields and some trimming differ between the forms).
  bool ascii = true;
  for (std::uint8_t b : bytes) ascii = ascii && b != 0 && b < 0x80;
  if (ascii) {
    zor::String widened(bytes.begin(), bytes.end());
    Check(record.ParseLine(widened) == ansiOk);
    Check(record.eventId == ansi.eventId && record.timestamp == ansi.timestamp &&
          record.userId == ansi.userId && record.action == ansi.action &&
          record.flag10 == ansi.flag10 && record.number10 == ansi.number10 &&
          record.userHostId == ansi.userHostId && record.itemList0 == ansi.itemList0 &&
          record.itemList1 == ansi.itemList1 && record.dateGroup == ansi.dateGroup);
    TakeApart(record);
  }
  return 0;
}
