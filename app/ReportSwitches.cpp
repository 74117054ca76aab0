/*
 * Matches one batch-report switch, case-insensitively, and keeps its value in the fields the
 * accessors return.
 */
#include "app/ReportSwitches.h"

#include "app/CommandLine.h"
#include "foundation/CrtNumber.h"

namespace zor {

bool CReportSwitches::TakeReportSwitch(StringView text) {
  // "silent" has no value, so it is matched whole before the split.
  if (EqualsNoCase(text, u"silent")) {
    silent_ = true;
    return true;
  }
  StringView key;
  StringView rest;
  if (!SplitSwitch(text, key, rest)) return false;
  if (EqualsNoCase(key, u"Timezone:")) {
    // Only "UTC" sets the flag; any other zone text is taken but changes nothing.
    if (EqualsNoCase(rest, u"UTC")) utc_ = true;
  } else if (EqualsNoCase(key, u"Xmlfile:")) {
    definitionFile_ = rest;
  } else if (EqualsNoCase(key, u"Zorpath:")) {
    logFolder_ = rest;
  } else if (EqualsNoCase(key, u"From:")) {
    from_ = rest;
  } else if (EqualsNoCase(key, u"To:")) {
    to_ = rest;
  } else if (EqualsNoCase(key, u"Lang:")) {
    // The number is cut to its low 16 bits, so 65537 gives 1.
    languageId_ = static_cast<std::uint16_t>(StrToLong(rest) & 0xFFFF);
  } else if (EqualsNoCase(key, u"Lastdays:")) {
    lastDays_ = StrToLong(rest);
  } else if (EqualsNoCase(key, u"Lasthours:")) {
    lastHours_ = StrToLong(rest);
  } else {
    return false;
  }
  return true;
}

}  // namespace zor
