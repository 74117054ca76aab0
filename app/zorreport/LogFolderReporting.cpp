/*
 * Implements the report engine's hooks for work from log folders without a server. Usage is read
 * through the base's ReadLogRange, and the server-facing collectors return 0 with nothing
 * gathered. Names and fixed texts are looked up through names_ and the language module that
 * messages_ holds.
 */
#include "app/zorreport/LogFolderReporting.h"

#include "foundation/StatusCodes.h"
#include "server/LicenseMessage.h"
#include "server/MessageIds.h"

namespace zor {

CLogFolderReporting::CLogFolderReporting(const NameSource* names, CZorReportMessages& messages)
    : names_(names), messages_(messages) {}

CLogFolderReporting::~CLogFolderReporting() = default;

std::int32_t CLogFolderReporting::CollectUsage(const DateTimeValue& from, const DateTimeValue& to,
                                               bool fromFiles) {
  ClearEvents();
  if (!fromFiles) return kStatusOutOfMemory;
  return ReadLogRange(from, to);
}

std::int32_t CLogFolderReporting::CollectAllPackets() {
  ClearPackets();
  return 0;
}

std::int32_t CLogFolderReporting::CollectCurrentUsers() {
  return 0;
}

std::int32_t CLogFolderReporting::FetchServerInfo() {
  return 0;
}

void CLogFolderReporting::ReportMessage(std::int32_t messageId, std::int32_t code,
                                        const String& text1, const String& text2) {
  messages_.Show(messageId, code, text1, text2);
}

String CLogFolderReporting::SystemName(std::int32_t number) {
  return SystemDisplayName(names_, number);
}

String CLogFolderReporting::ModuleName(std::int32_t number) {
  return ModuleDisplayName(names_, number);
}

String CLogFolderReporting::NoEndDateText() {
  // The text is loaded from the language module, so it follows that module's language.
  return platform::LoadText(messages_.Module(), kNoEndDateText);
}

String CLogFolderReporting::LocalTimeText() {
  return platform::LoadText(messages_.Module(), kLocalTimeText);
}

String CLogFolderReporting::StatusText(std::int32_t code) {
  // The qualified name calls the free function; an unqualified call here would resolve to this
  // member and recurse.
  return ::zor::StatusText(code);
}

}  // namespace zor
