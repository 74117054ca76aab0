/*
 * Turns switches of the command-line walk into CZorMonitorArgument's flags and server name;
 * non-switches are ignored, and a switch for which TakeReportSwitch answers true goes no further.
 */
#include "app/ZorMonitorArgument.h"

#include "app/CommandLine.h"

namespace zor {

void CZorMonitorArgument::ParseArgument(StringView text, bool is_switch, bool /*is_last*/) {
  if (!is_switch || TakeReportSwitch(text)) return;
  if (EqualsNoCase(text, u"createreport")) {
    createReport_ = true;
    return;
  }
  if (EqualsNoCase(text, u"storecredentials")) {
    storeCredentials_ = true;
    return;
  }
  if (EqualsNoCase(text, u"Readdirect")) {
    readDirect_ = true;
    return;
  }
  StringView key;
  StringView rest;
  // The key is matched without case, so -servername:X also sets X; a later one replaces an earlier
  // one.
  if (SplitSwitch(text, key, rest) && EqualsNoCase(key, u"Servername:")) serverName_ = rest;
}

void ParseCommandLine(CZorMonitorArgument& args, int argc, const char* const* argv) {
  WalkCommandLine(argc, argv, [&](StringView text, bool is_switch, bool is_last) {
    args.ParseArgument(text, is_switch, is_last);
  });
}

}  // namespace zor
