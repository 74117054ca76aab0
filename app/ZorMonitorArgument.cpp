#include "app/ZorMonitorArgument.h"

#include "app/CommandLine.h"

namespace zor {

void CZorMonitorArgument::ParseArgument(StringView text, bool is_switch, bool /*is_last*/) {
  if (!is_switch || TakeReportSwitch(text)) return;
  if (EqualsNoCase(text, u"createreport")) {
    create_report_ = true;
    return;
  }
  if (EqualsNoCase(text, u"storecredentials")) {
    store_credentials_ = true;
    return;
  }
  if (EqualsNoCase(text, u"Readdirect")) {
    read_direct_ = true;
    return;
  }
  StringView key;
  StringView rest;
  if (SplitSwitch(text, key, rest) && EqualsNoCase(key, u"Servername:")) server_name_ = rest;
}

void ParseCommandLine(CZorMonitorArgument& args, int argc, const char* const* argv) {
  WalkCommandLine(argc, argv, [&](StringView text, bool is_switch, bool is_last) {
    args.ParseArgument(text, is_switch, is_last);
  });
}

}  // namespace zor
