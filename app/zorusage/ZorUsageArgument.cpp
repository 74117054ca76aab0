/*
 * Fills a CZorUsageArgument from zorusage's command line. The shared report switches are tried
 * first, then "Standbypath:", "Servername:" and "Output:", matched without regard to case.
 */
#include "app/zorusage/ZorUsageArgument.h"

#include "app/CommandLine.h"

namespace zor {

void CZorUsageArgument::ParseArgument(StringView text, bool isSwitch) {
  if (!isSwitch || TakeReportSwitch(text)) return;
  StringView key;
  StringView rest;
  if (!SplitSwitch(text, key, rest)) return;
  if (EqualsNoCase(key, u"Standbypath:")) {
    standbyFolder_ = rest;
  } else if (EqualsNoCase(key, u"Servername:")) {
    serverName_ = rest;
  } else if (EqualsNoCase(key, u"Output:") && !rest.empty()) {
    output_ = rest;
  }
}

void ParseZorUsageCommandLine(CZorUsageArgument& args, int argc, const char* const* argv) {
  WalkCommandLine(argc, argv, [&](StringView text, bool isSwitch, bool) {
    args.ParseArgument(text, isSwitch);
  });
}

}  // namespace zor
