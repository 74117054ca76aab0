// Dates written in the user's locale, as older servers answer their start date.
#pragma once

#include "foundation/DateTime.h"
#include "foundation/String.h"

namespace zor {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// The order of the locale's date form (LC_TIME), day-month-year when it cannot be told.
DateOrder UserDateOrder();

// A date of three numbers separated by ".", "/", "-" or blanks in that order; a first number of
// four digits is always a year (year-month-day). Anything after the third number, such as a time,
// is ignored. Two-digit years are 1930 to 2029. Invalid when it is no date.
DateTimeValue ParseLocaleDate(StringView text, DateOrder order);

}  // namespace zor
