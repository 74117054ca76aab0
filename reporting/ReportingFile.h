// The name of one report log day file: "Zor<day>u.rlog", "Zor<day>.rlog" or
// "StandbyZor<day>u.rlog" in a log folder.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/FileName.h"

namespace zor {

class CReportingFile : public CFileName {
 public:
  explicit CReportingFile(bool standby);
  ~CReportingFile() override;
  CReportingFile(const CReportingFile&) = default;
  CReportingFile& operator=(const CReportingFile&) = default;

  // For a primary file: the short pattern "Zor%u". A standby file keeps its pattern.
  void UseShortName();
  // Base name from the pattern and the day number (year * 10000 + month * 100 + day).
  void SetDay(std::uint32_t day);
  // One day later: moves `date` on by a day and names that day; returns its day number.
  std::uint32_t NextDay(DateTimeValue& date);
  // year * 10000 + month * 100 + day; 0 for an invalid date.
  static std::uint32_t DayNumber(const DateTimeValue& date);
  // Day numbers in ascending order as a text for messages: each day as "dd.mm.yyyy", a run of
  // days that follow each other as "first - last", joined by ", ".
  static String DayListText(const std::vector<std::uint32_t>& days);

  // Whether the day has this file: something is at its name, whatever it is, also when it
  // cannot be looked at (a link loop, a folder that may not be searched). Reading then fails
  // with the reason, where taking it for a missing file would drop the day unnoticed.
  bool Found();

  bool IsStandby() const { return standby_; }
  const String& NamePattern() const { return pattern_; }

 private:
  String pattern_;
  bool standby_;
};

}  // namespace zor
