// Dates and times as automation dates: days since 1899-12-30 00:00 with a valid/invalid status.
#pragma once

#include <cstdint>
#include <ctime>

#include "foundation/String.h"

namespace zor {

struct DateTimeParts {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const DateTimeParts&) const = default;
};

class DateTimeValue {
 public:
  DateTimeValue() = default;  // invalid
  explicit DateTimeValue(double days) : value_(days), valid_(true) {}

  // Valid only when the six parts survive the conversion to a value and back unchanged, so
  // 31.04.2024, 29.02.2023 or a month 0 give an invalid value. Years 100 to 9999.
  static DateTimeValue FromParts(const DateTimeParts& parts);
  static DateTimeValue FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                 int second = 0);
  // For a value that is a day at midnight: that day at the time given, the value FromParts gives
  // for the day's parts with that time; invalid for any other value or a time no day has.
  DateTimeValue OnSameDayAt(int hour, int minute, int second) const;
  // From seconds since 1970-01-01 00:00 (no time zone applied).
  static DateTimeValue FromUnixSeconds(std::int64_t seconds);

  bool IsValid() const { return valid_; }
  double Value() const { return value_; }
  // Parts rounded to the nearest second; false for an invalid or out-of-range value.
  bool ToParts(DateTimeParts& out) const;
  // Seconds since 1970-01-01 00:00 of the value taken as it stands (rounded to the second).
  std::int64_t ToUnixSeconds() const;

  // Conversions under the process's time-zone rules (TZ).
  DateTimeValue UtcToLocal() const;
  DateTimeValue LocalToUtc() const;

  bool operator==(const DateTimeValue& o) const { return valid_ == o.valid_ && value_ == o.value_; }

 private:
  double value_ = 0;
  bool valid_ = false;
};

// Clock for "now", replaceable in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowUnixSeconds() const = 0;
  DateTimeValue NowUtc() const { return DateTimeValue::FromUnixSeconds(NowUnixSeconds()); }
  DateTimeValue NowLocal() const { return NowUtc().UtcToLocal(); }
};
// The process's clock; tests may install another (nullptr restores the system clock).
const Clock& SystemClock();
void SetSystemClock(const Clock* clock);

// Server date-time text: day, month, year, hour, minute, second as decimal numbers separated by
// "." (runs of "." count as one, missing trailing numbers are 0), meaning UTC.
DateTimeValue ParseServerDateTime(StringView text);
// The same form, written "%d.%d.%d.%d.%d.%d"; empty for an invalid value.
String FormatServerDateTime(const DateTimeValue& value);

}  // namespace zor
