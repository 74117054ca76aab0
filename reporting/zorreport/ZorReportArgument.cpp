#include "reporting/zorreport/ZorReportArgument.h"

#include "foundation/CrtNumber.h"

namespace zor {

void CZorReportArgument::ParseArgument(StringView text, bool isSwitch) {
  if (!isSwitch) return;
  if (EqualsNoCase(text, u"silent")) {
    silent_ = true;
    return;
  }
  const std::size_t colon = text.find(u':');
  if (colon == StringView::npos) return;
  const StringView key = text.substr(0, colon + 1);
  const StringView rest = text.substr(colon + 1);

  if (EqualsNoCase(key, u"Timezone:")) {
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
    languageId_ = static_cast<std::uint16_t>(StrToLong(rest) & 0xFFFF);
  } else if (EqualsNoCase(key, u"Lastdays:")) {
    lastDays_ = StrToLong(rest);
  } else if (EqualsNoCase(key, u"Lasthours:")) {
    lastHours_ = StrToLong(rest);
  }
}

void ParseZorReportCommandLine(CZorReportArgument& args, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    String text = FromLocal(argv[i] ? argv[i] : "");
    const bool isSwitch = !text.empty() && (text[0] == u'-' || text[0] == u'/');
    if (isSwitch) text.erase(0, 1);
    args.ParseArgument(text, isSwitch);
  }
}

}  // namespace zor
