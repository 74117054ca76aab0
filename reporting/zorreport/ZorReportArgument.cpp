/*
 * Turns command-line arguments into the report settings, matching switch names without regard to
 * case. A switch given twice keeps its last value.
 */
#include "reporting/zorreport/ZorReportArgument.h"

#include "app/CommandLine.h"
#include "foundation/CrtNumber.h"

namespace zor {

void CZorReportArgument::ParseArgument(StringView text, bool isSwitch) {
  // Plain arguments are ignored.
  if (!isSwitch) return;
  // "silent" takes no value and is matched as the whole switch.
  if (EqualsNoCase(text, u"silent")) {
    silent_ = true;
    return;
  }
  StringView key;
  StringView rest;
  if (!SplitSwitch(text, key, rest)) return;

  // The keys compared here include their ":", so SplitSwitch must leave it on the key.
  if (EqualsNoCase(key, u"Timezone:")) {
    // Any other time zone leaves utc_ as it was, so it does not undo an earlier "UTC".
    if (EqualsNoCase(rest, u"UTC")) utc_ = true;
  } else if (EqualsNoCase(key, u"Xmlfile:")) {
    definitionFile_ = rest;
  } else if (EqualsNoCase(key, u"Zorpath:")) {
    logFolder_ = rest;
  } else if (EqualsNoCase(key, u"Standbypath:")) {
    standbyFolder_ = rest;
  } else if (EqualsNoCase(key, u"From:")) {
    from_ = rest;
  } else if (EqualsNoCase(key, u"To:")) {
    to_ = rest;
  } else if (EqualsNoCase(key, u"Lang:")) {
    // Only the low 16 bits are kept: a parsed value of 66569 keeps 1033.
    languageId_ = static_cast<std::uint16_t>(StrToLong(rest) & 0xFFFF);
  } else if (EqualsNoCase(key, u"Lastdays:")) {
    lastDays_ = StrToLong(rest);
  } else if (EqualsNoCase(key, u"Lasthours:")) {
    lastHours_ = StrToLong(rest);
  }
}

void ParseZorReportCommandLine(CZorReportArgument& args, int argc, const char* const* argv) {
  WalkCommandLine(argc, argv,
                  [&](StringView text, bool isSwitch, bool) { args.ParseArgument(text, isSwitch); });
}

}  // namespace zor
