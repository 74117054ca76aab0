#include "app/ZorMonitorArgument.h"

#include "app/CommandLine.h"
#include "foundation/CrtNumber.h"

namespace zor {

void CZorMonitorArgument::ParseArgument(StringView text, bool is_switch, bool /*is_last*/) {
  if (!is_switch) return;
  if (EqualsNoCase(text, u"createreport")) {
    create_report_ = true;
    return;
  }
  if (EqualsNoCase(text, u"silent")) {
    silent_ = true;
    return;
  }
  if (EqualsNoCase(text, u"Readdirect")) {
    read_direct_ = true;
    return;
  }
  StringView key;
  StringView rest;
  if (!SplitSwitch(text, key, rest)) return;

  if (EqualsNoCase(key, u"Timezone:")) {
    if (EqualsNoCase(rest, u"UTC")) utc_ = true;
  } else if (EqualsNoCase(key, u"Servername:")) {
    server_name_ = rest;
  } else if (EqualsNoCase(key, u"Xmlfile:")) {
    definition_file_ = rest;
  } else if (EqualsNoCase(key, u"Zorpath:")) {
    log_folder_ = rest;
  } else if (EqualsNoCase(key, u"From:")) {
    from_ = rest;
  } else if (EqualsNoCase(key, u"To:")) {
    to_ = rest;
  } else if (EqualsNoCase(key, u"Lang:")) {
    language_id_ = static_cast<std::uint16_t>(StrToLong(rest) & 0xFFFF);
  } else if (EqualsNoCase(key, u"Lastdays:")) {
    last_days_ = StrToLong(rest);
  } else if (EqualsNoCase(key, u"Lasthours:")) {
    last_hours_ = StrToLong(rest);
  }
}

void ParseCommandLine(CZorMonitorArgument& args, int argc, const char* const* argv) {
  WalkCommandLine(argc, argv, [&](StringView text, bool is_switch, bool is_last) {
    args.ParseArgument(text, is_switch, is_last);
  });
}

}  // namespace zor
