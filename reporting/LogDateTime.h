// The date-time text of report ranges: "dd.mm.yyyy<separator>hh:mm:ss".
#pragma once

#include "foundation/DateTime.h"
#include "foundation/String.h"

namespace zor {

// "%02d.%02d.%04d%c%02d:%02d:%02d"; an invalid value writes -1 in every part.
String FormatLogDateTime(const DateTimeValue& value, char16_t separator);
// Date part before the first separator ("." between day, month and year), time part after it
// (":" between hour, minute and second). Missing parts are 0; the value is invalid unless the
// six numbers survive the round trip.
DateTimeValue ParseLogDateTime(StringView text, char16_t separator);

// Days as a number that grows linearly with time, also before 1899-12-30, where the automation
// date keeps the time of day in the magnitude of its fraction.
double LinearDays(const DateTimeValue& value);
// The value's day at 00:00:00; invalid for an invalid value.
DateTimeValue StartOfDay(const DateTimeValue& value);
// The value moved on by whole seconds; invalid for an invalid value or out of range.
DateTimeValue AddSeconds(const DateTimeValue& value, long long seconds);
// to - from in whole seconds, rounded to the nearest (halves away from zero).
long long DifferenceInSeconds(const DateTimeValue& to, const DateTimeValue& from);

}  // namespace zor
