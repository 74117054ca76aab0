/*
 * Converts between automation date values (a double counting days from 1899-12-30), calendar
 * parts, Unix seconds and the servers' dotted text. Day numbers are computed relative to
 * 1970-01-01 by DaysFromCivil and CivilFromDays and then shifted by kEpochOffsetDays.
 * ValueFromDaySeconds and DaySecondsFromValue join and split a day and its time, keeping the time
 * in the fraction's magnitude for negative days. FromParts builds values and uses ToParts to read
 * its carried-over results back, while local-time conversions go through localtime_r and mktime.
 * "Now" comes from the clock installed with SetSystemClock, else from the process clock.
 */
#include "foundation/DateTime.h"

#include <cmath>
#include <vector>

#include "foundation/CrtNumber.h"
#include "foundation/Format.h"

namespace zor {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kEpochOffsetDays = 25569;  // 1899-12-30 to 1970-01-01
constexpr double kMinValue = -657434.0;           // 0100-01-01
constexpr double kMaxValue = 2958465.99999999;    // 9999-12-31 23:59:59

// Rounds toward negative infinity, unlike C++ division: FloorDiv(-1, 400) first gives q = 0, and
// since the remainder is nonzero and the signs differ, q becomes -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so a leap day falls at the end of its year. Trace for 1970-01-01: y =
  // 1969, era 4, yoe 369, doy (153*10+2)/5 = 306, doe 135080; 4*146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  // The inverse of DaysFromCivil; each of the 146097-day eras repeats the calendar exactly, so era
  // and day-of-era give the date.
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// An automation date has its day in the integer part and the time of day in the magnitude of the
// fraction, also before 1899-12-30 (-1.25 is 1899-12-29 06:00).
double ValueFromDaySeconds(std::int64_t day, std::int64_t seconds) {
  double frac = static_cast<double>(seconds) / kSecondsPerDay;
  return day >= 0 ? static_cast<double>(day) + frac : static_cast<double>(day) - frac;
}

bool DaySecondsFromValue(double value, std::int64_t& day, std::int64_t& seconds) {
  // The negated test also rejects NaN. Truncation keeps the sign in the day: -1.25 gives day -1
  // and round(0.25*86400) = 21600 seconds.
  if (!(value >= kMinValue && value <= kMaxValue)) return false;
  double whole = std::trunc(value);
  day = static_cast<std::int64_t>(whole);
  seconds = std::llround(std::fabs(value - whole) * kSecondsPerDay);
  // Rounding a time just before midnight can give 86400 seconds, which becomes 00:00 of the next
  // day.
  if (seconds >= kSecondsPerDay) {
    seconds -= kSecondsPerDay;
    ++day;
  }
  return true;
}

// A stand-in for the process clock.
class RealClock : public Clock {
 public:
  std::int64_t NowUnixSeconds() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

// Set by SetSystemClock and not owned here; null selects the built-in clock in SystemClock.
const Clock* g_clock = nullptr;

}  // namespace

namespace {

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Needs month 1 to 12; FromParts only calls it after its month test has passed.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

DateTimeValue DateTimeValue::FromParts(const DateTimeParts& p) {
  // Parts of a real date and time: the value directly. Its parts read back exactly as given (the
  // seconds survive the double to well below half a second), so the round trip below could only
  // agree.
  if (p.year >= 100 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
      p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour <= 23 && p.minute >= 0 &&
      p.minute <= 59 && p.second >= 0 && p.second <= 59) {
    // For 1970-01-01 the day is 0 + 25569, so midnight is the value 25569.0.
    const std::int64_t day =
        DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) +
        kEpochOffsetDays;
    const double value = ValueFromDaySeconds(day, p.hour * 3600 + p.minute * 60 + p.second);
    // The first day's times after midnight lie below the smallest value.
    return value >= kMinValue && value <= kMaxValue ? DateTimeValue(value) : DateTimeValue();
  }
  // Out-of-range parts carry over (month 13 is January of the next year, day 31 of April is
  // 1 May); the round trip below then tells that they were not a real date.
  // 64-bit arithmetic: parts come from outside and may be anything a 32-bit number holds.
  std::int64_t months = static_cast<std::int64_t>(p.year) * 12 + (static_cast<std::int64_t>(p.month) - 1);
  // The floor keeps the month in 1 to 12: year 2024 with month 0 gives months 24287, year 2023 and
  // month 12.
  std::int64_t year = FloorDiv(months, 12);
  auto month = static_cast<unsigned>(months - year * 12 + 1);
  if (year < 100 || year > 9999) return DateTimeValue();
  std::int64_t day = DaysFromCivil(year, month, 1) + kEpochOffsetDays + (static_cast<std::int64_t>(p.day) - 1);
  std::int64_t secs = static_cast<std::int64_t>(p.hour) * 3600 +
                      static_cast<std::int64_t>(p.minute) * 60 + p.second;
  // Far out-of-range parts cannot be a date; this also keeps the value finite.
  if (day < -1000000 || day > 4000000 || secs < -(std::int64_t{1} << 40) || secs > (std::int64_t{1} << 40))
    return DateTimeValue();
  // Brings the seconds into 0 to 86399 and carries whole days: hour 25 gives 90000 seconds, one
  // more day and 3600 seconds.
  day += FloorDiv(secs, kSecondsPerDay);
  secs -= FloorDiv(secs, kSecondsPerDay) * kSecondsPerDay;
  DateTimeValue v(ValueFromDaySeconds(day, secs));
  DateTimeParts back;
  if (!v.ToParts(back) || !(back == p)) return DateTimeValue();
  return v;
}

DateTimeValue DateTimeValue::FromParts(int year, int month, int day, int hour, int minute, int second) {
  return FromParts(DateTimeParts{year, month, day, hour, minute, second});
}

DateTimeValue DateTimeValue::OnSameDayAt(int hour, int minute, int second) const {
  // Only a whole value, meaning midnight, is accepted, so the day number is exact when the time is
  // joined to it.
  if (!valid_ || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || !(value_ >= kMinValue && value_ <= kMaxValue) || std::trunc(value_) != value_) {
    return DateTimeValue();
  }
  const double value =
      ValueFromDaySeconds(static_cast<std::int64_t>(value_), hour * 3600 + minute * 60 + second);
  return value >= kMinValue && value <= kMaxValue ? DateTimeValue(value) : DateTimeValue();
}

DateTimeValue DateTimeValue::FromUnixSeconds(std::int64_t seconds) {
  // The floor keeps the time of day non-negative: -1 second gives day -1 and 86399 seconds, that
  // is 1969-12-31 23:59:59.
  std::int64_t day = FloorDiv(seconds, kSecondsPerDay);
  std::int64_t secs = seconds - day * kSecondsPerDay;
  DateTimeValue v(ValueFromDaySeconds(day + kEpochOffsetDays, secs));
  if (!(v.value_ >= kMinValue && v.value_ <= kMaxValue)) return DateTimeValue();
  return v;
}

bool DateTimeValue::ToParts(DateTimeParts& out) const {
  if (!valid_) return false;
  std::int64_t day = 0;
  std::int64_t secs = 0;
  if (!DaySecondsFromValue(value_, day, secs)) return false;
  CivilFromDays(day - kEpochOffsetDays, out.year, out.month, out.day);
  out.hour = static_cast<int>(secs / 3600);
  out.minute = static_cast<int>(secs / 60 % 60);
  out.second = static_cast<int>(secs % 60);
  return true;
}

std::int64_t DateTimeValue::ToUnixSeconds() const {
  std::int64_t day = 0;
  std::int64_t secs = 0;
  // An invalid or out-of-range value gives 0, the same result as 1970-01-01 00:00.
  if (!valid_ || !DaySecondsFromValue(value_, day, secs)) return 0;
  return (day - kEpochOffsetDays) * kSecondsPerDay + secs;
}

DateTimeValue DateTimeValue::UtcToLocal() const {
  if (!valid_) return DateTimeValue();
  std::time_t t = static_cast<std::time_t>(ToUnixSeconds());
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return DateTimeValue();
  // The value is rebuilt from the broken-down fields, which are 1900-based for the year and
  // 0-based for the month.
  return FromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

DateTimeValue DateTimeValue::LocalToUtc() const {
  DateTimeParts p;
  if (!ToParts(p)) return DateTimeValue();
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // Lets mktime decide whether daylight saving time applies to the given local time.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // mktime reports failure as -1, which is also the genuine time 1969-12-31 23:59:59 UTC, so -1 is
  // kept as a result for parts in 1969 or 1970.
  if (t == static_cast<std::time_t>(-1) && !(p.year == 1969 || p.year == 1970)) return DateTimeValue();
  return FromUnixSeconds(static_cast<std::int64_t>(t));
}

const Clock& SystemClock() {
  static const RealClock real;
  return g_clock ? *g_clock : real;
}

void SetSystemClock(const Clock* clock) { g_clock = clock; }

DateTimeValue ParseServerDateTime(StringView text) {
  int n[6] = {0, 0, 0, 0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  // For "31.12.2024.23.5" the numbers come out as {31, 12, 2024, 23, 5, 0}. A field that is not a
  // number reads as 0, text after the sixth field is ignored, and FromParts rejects impossible
  // dates.
  while (count < 6 && i < text.size()) {
    while (i < text.size() && text[i] == u'.') ++i;
    if (i >= text.size()) break;
    std::size_t j = text.find(u'.', i);
    if (j == StringView::npos) j = text.size();
    n[count++] = StrToLong(text.substr(i, j - i));
    i = j;
  }
  return DateTimeValue::FromParts(n[2], n[1], n[0], n[3], n[4], n[5]);
}

String FormatServerDateTime(const DateTimeValue& value) {
  DateTimeParts p;
  if (!value.ToParts(p)) return String();
  // Numbers are not zero-padded: 2024-01-05 00:00 becomes "5.1.2024.0.0.0".
  return Format(u"%d.%d.%d.%d.%d.%d", p.day, p.month, p.year, p.hour, p.minute, p.second);
}

}  // namespace zor
