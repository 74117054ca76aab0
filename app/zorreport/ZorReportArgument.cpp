/*
 * Fills a CZorReportArgument from zorreport's command line. The shared report switches are tried
 * first, which leaves only "Standbypath:" to this file.
 */
#include "app/zorreport/ZorReportArgument.h"

#include "app/CommandLine.h"

namespace zor {

void CZorReportArgument::ParseArgument(StringView text, bool isSwitch) {
  if (!isSwitch || TakeReportSwitch(text)) return;
  StringView key;
  StringView rest;
  // An empty value leaves the folder empty, so the run uses the primary folder as standby.
  if (SplitSwitch(text, key, rest) && EqualsNoCase(key, u"Standbypath:")) standbyFolder_ = rest;
}

void ParseZorReportCommandLine(CZorReportArgument& args, int argc, const char* const* argv) {
  WalkCommandLine(argc, argv, [&](StringView text, bool isSwitch, bool) {
    args.ParseArgument(text, isSwitch);
  });
}

}  // namespace zor
