#include "reporting/ReportingFile.h"

#include "foundation/Format.h"

namespace zor {

CReportingFile::CReportingFile(bool standby)
    : pattern_(standby ? u"StandbyZor%uu" : u"Zor%uu"), standby_(standby) {
  SetExtension(u".rlog");
}

CReportingFile::~CReportingFile() = default;

void CReportingFile::UseShortName() {
  if (!standby_) pattern_ = u"Zor%u";
}

void CReportingFile::SetDay(std::uint32_t day) {
  SetName(Format(pattern_, day));
}

std::uint32_t CReportingFile::NextDay(DateTimeValue& date) {
  if (date.IsValid()) date = DateTimeValue::FromUnixSeconds(date.ToUnixSeconds() + 86400);
  const std::uint32_t day = DayNumber(date);
  SetDay(day);
  return day;
}

std::uint32_t CReportingFile::DayNumber(const DateTimeValue& date) {
  DateTimeParts p;
  if (!date.ToParts(p)) return 0;
  return static_cast<std::uint32_t>(p.year * 10000 + p.month * 100 + p.day);
}

}  // namespace zor
