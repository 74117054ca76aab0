// The fixed texts, name shortening and numeric filters of report columns.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor {

// "IN", "OUT", "BORROW", "RETURN", "ZORSTART", ...; empty for an unknown action.
StringView ActionName(std::int32_t action);
// "ZOR-Primary", "ZOR-Standby", else "-".
StringView LogSourceText(std::int32_t source);
// "Yes", "No", else "-".
StringView SingleLogText(std::int32_t value);
// The name without a ":" suffix, and without its DNS domain or its "domain\" prefix: a part of
// `name`.
StringView ShortName(StringView name, StringView domain);
// "5", "3-7", "1;4-6" and the like; an empty filter matches everything.
bool MatchNumber(std::int32_t value, StringView filter);
// The filter as a case-insensitive pattern found anywhere in the text; an empty filter matches.
// Compiles the pattern on every call: report writing keeps a CReportColumnFilter instead.
bool MatchPattern(const String& filter, const String& text);
// "%u" of the value, appended.
void AppendUnsigned(String& out, std::uint32_t value);

}  // namespace zor
