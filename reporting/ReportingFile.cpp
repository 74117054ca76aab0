/*
 * Names report log day files and tests whether something exists at such a name. The constructor
 * picks a pattern ending in "u" (a standby file has "Standby" in front), UseShortName drops the
 * "u" for a primary file only, and SetDay or NextDay fills the pattern with a day number before
 * Found asks the file system about the full path. DayListText turns sorted day numbers back into
 * dates for messages.
 */
#include "reporting/ReportingFile.h"

#include <cerrno>

#include "foundation/Format.h"
#include "platform/FileSystem.h"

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

bool CReportingFile::Found() {
  const String& path = GetFullPath();
  if (path.empty()) return false;
  platform::FileStatus status;
  const int error = platform::SystemFileSystem().Status(ToUtf8(path), true, status);
  // A link to nowhere is a missing file, as is a folder part that is none.
  return error != ENOENT && error != ENOTDIR && error != ENAMETOOLONG;
}

std::uint32_t CReportingFile::NextDay(DateTimeValue& date) {
  // An invalid date is not moved, so DayNumber gives 0 and the file is named for day 0.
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

String CReportingFile::DayListText(const std::vector<std::uint32_t>& days) {
  auto text = [](std::uint32_t day) {
    return Format(u"%02u.%02u.%04u", day % 100, day / 100 % 100, day / 10000);
  };
  auto next = [](std::uint32_t day) {
    const DateTimeValue date =
        DateTimeValue::FromParts(static_cast<int>(day / 10000), static_cast<int>(day / 100 % 100),
                                 static_cast<int>(day % 100));
    return date.IsValid() ? DayNumber(DateTimeValue::FromUnixSeconds(date.ToUnixSeconds() + 86400))
                          : 0;
  };
  String out;
  for (std::size_t first = 0; first < days.size();) {
    std::size_t last = first;
    while (last + 1 < days.size() && days[last + 1] == next(days[last])) ++last;
    if (!out.empty()) out += u", ";
    out += text(days[first]);
    if (last > first) {
      out += u" - ";
      out += text(days[last]);
    }
    first = last + 1;
  }
  return out;
}

}  // namespace zor
