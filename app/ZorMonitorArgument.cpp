#include "app/ZorMonitorArgument.h"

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
  const std::size_t colon = text.find(u':');
  if (colon == StringView::npos) return;
  const StringView key = text.substr(0, colon + 1);
  const StringView rest = text.substr(colon + 1);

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
  for (int i = 1; i < argc; ++i) {
    String text = FromLocal(argv[i] ? argv[i] : "");
    const bool is_switch = !text.empty() && (text[0] == u'-' || text[0] == u'/');
    if (is_switch) text.erase(0, 1);
    args.ParseArgument(text, is_switch, i == argc - 1);
  }
}

}  // namespace zor
