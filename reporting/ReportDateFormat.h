// Dates in report cells and head lines: the definition's format codes through the C library's
// wide time formatting, and the default date text of the locale.
#pragma once

#include <string>

#include "foundation/DateTime.h"
#include "foundation/String.h"

namespace zor {

// The codes a definition's date and time formats may use.
inline constexpr char16_t kDateCodeList[] = u"%a%A%b%B%c%d%H%I%j%m%M%P%S%U%w%W%x%X%y%Y%z%Z";

// Every piece of the format between "%" signs (runs of "%" count as one) must begin with a
// letter of the code list; the text before the first "%" is such a piece too. Empty is valid.
bool CheckDateFormat(StringView format);

// The value's date and time written with a format of the C library's wide time formatting.
// `utc` tells whether the value is UTC (for the zone codes) or local time. Empty for an
// invalid value.
String FormatDateWith(const DateTimeValue& value, const std::wstring& format, bool utc);
String FormatDateWith(const DateTimeValue& value, StringView format, bool utc);

// The formats of the default date text under the process's locale for dates and times
// (LC_TIME, which start-up takes from the user): its short date with a four-digit year, and that
// date followed by its time.
struct DefaultDateFormats {
  std::wstring date;
  std::wstring dateTime;
};
DefaultDateFormats LocaleDateFormats();

// The locale's short date and its time, the time left out at exactly midnight. Empty for an
// invalid value.
String DefaultDateText(const DateTimeValue& value, const DefaultDateFormats& formats);
String DefaultDateText(const DateTimeValue& value);

}  // namespace zor
