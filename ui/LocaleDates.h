// Dates in the user's default date and time format, as the window shows them.
#pragma once

#include "foundation/DateTime.h"
#include "foundation/String.h"

namespace zor::ui {

// The short date and time form of the system locale; empty for an invalid date.
String LocaleDateTime(const DateTimeValue& value);

}  // namespace zor::ui
