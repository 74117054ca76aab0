/*
 * Writes and reads the date-time text of report ranges and does the second arithmetic that range
 * checks need. Formatting and parsing both go through DateTimeParts. ParseLogDateTime splits once
 * at the separator and hands each half to ReadThree, so a text without the separator reads as a
 * date at 00:00:00. The arithmetic works on LinearDays rather than the raw automation-date number,
 * so differences stay correct before the epoch.
 */
#include "reporting/LogDateTime.h"

#include <cmath>

#include "foundation/CrtNumber.h"
#include "foundation/Format.h"

namespace zor {
namespace {

// Up to three numbers of `text` split at `separator` (runs count as one, leading ones skipped).
void ReadThree(StringView text, char16_t separator, int (&out)[3]) {
  // Parts the text does not reach keep the caller's values, which ParseLogDateTime sets to 0.
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    while (pos < text.size() && text[pos] == separator) ++pos;
    if (pos >= text.size()) return;
    // Each number ends at the next separator or at the end of the text; anything after the third
    // number is never read.
    std::size_t end = text.find(separator, pos);
    if (end == StringView::npos) end = text.size();
    out[i] = StrToLong(text.substr(pos, end - pos));
    pos = end;
  }
}

}  // namespace

String FormatLogDateTime(const DateTimeValue& value, char16_t separator) {
  DateTimeParts p{-1, -1, -1, -1, -1, -1};
  // ToParts may have written some fields before failing, so every part is set to -1 again.
  if (!value.ToParts(p)) p = DateTimeParts{-1, -1, -1, -1, -1, -1};
  return Format(u"%02d.%02d.%04d%c%02d:%02d:%02d", p.day, p.month, p.year, separator, p.hour,
                p.minute, p.second);
}

DateTimeValue ParseLogDateTime(StringView text, char16_t separator) {
  StringView datePart = text;
  StringView timePart;
  // Only the first separator splits: with a space, "dd.mm.yyyy hh:mm:ss" gives "dd.mm.yyyy" and
  // "hh:mm:ss".
  const std::size_t at = text.find(separator);
  if (at != StringView::npos) {
    datePart = text.substr(0, at);
    timePart = text.substr(at + 1);
  }
  int date[3] = {0, 0, 0};
  int time[3] = {0, 0, 0};
  ReadThree(datePart, u'.', date);
  ReadThree(timePart, u':', time);
  // The date was read day first, so its parts are reversed into year, month, day for FromParts.
  return DateTimeValue::FromParts(date[2], date[1], date[0], time[0], time[1], time[2]);
}

double LinearDays(const DateTimeValue& value) {
  const double v = value.Value();
  // Before the epoch the whole days are negative but the fraction still counts the time forward:
  // -1.25 is day -1 at 06:00. Truncation splits it into -1 and 0.25, giving -0.75, which lies
  // after -1.0 as 06:00 should.
  if (v >= 0) return v;
  const double whole = std::trunc(v);
  return whole + std::fabs(v - whole);
}

DateTimeValue StartOfDay(const DateTimeValue& value) {
  DateTimeParts p;
  if (!value.ToParts(p)) return DateTimeValue();
  return DateTimeValue::FromParts(p.year, p.month, p.day);
}

DateTimeValue AddSeconds(const DateTimeValue& value, long long seconds) {
  if (!value.IsValid()) return DateTimeValue();
  // The move goes through Unix seconds, so it is an exact whole-second step; the ToParts check
  // turns a result outside the representable range into an invalid value.
  DateTimeValue moved = DateTimeValue::FromUnixSeconds(value.ToUnixSeconds() + seconds);
  DateTimeParts p;
  return moved.ToParts(p) ? moved : DateTimeValue();
}

long long DifferenceInSeconds(const DateTimeValue& to, const DateTimeValue& from) {
  // Linear days times 86400 seconds a day; rounding absorbs the floating error of the day
  // fractions, so 0.9999999 s counts as 1.
  return std::llround((LinearDays(to) - LinearDays(from)) * 86400.0);
}

}  // namespace zor
