#include "app/ReportDialogSettings.h"

#include <new>

#include "server/QrvGuardRegistry.h"

namespace zor {

ReportDialogSettings LoadReportDialogSettings() {
  ReportDialogSettings s;
  try {
    CQrvGuardRegistry reg;
    reg.SelectMonitorKey();
    if (reg.OpenKey(ReportDialogNames::kSubKey) != 0) return s;
    using N = ReportDialogNames;
    s.keyFound = true;
    s.xmlFile = reg.ReadString(N::kXmlFile);
    s.utc = reg.ReadDword(N::kTimeZone, 0) != 1;
    s.lastMode = reg.ReadDword(N::kTime, 0) == 1;
    s.last = reg.ReadString(N::kLast);
    s.from = reg.ReadString(N::kFrom);
    s.to = reg.ReadString(N::kTo);
    s.readDirect = reg.ReadDword(N::kReadDirect, 0) == 1;
    s.zorPath = reg.ReadString(N::kZorPath);
  } catch (const std::bad_alloc&) {
  }
  return s;
}

bool SaveReportDialogSettings(const ReportDialogSettings& s) {
  try {
    CQrvGuardRegistry reg;
    reg.SelectMonitorKey();
    if (reg.CreateKey(ReportDialogNames::kSubKey) != 0) return false;
    using N = ReportDialogNames;
    long failed = 0;
    failed |= reg.WriteString(N::kXmlFile, s.xmlFile);
    failed |= reg.WriteDword(N::kTimeZone, s.utc ? 0 : 1);
    failed |= reg.WriteDword(N::kTime, s.lastMode ? 1 : 0);
    failed |= reg.WriteDword(N::kReadDirect, s.readDirect ? 1 : 0);
    failed |= reg.WriteString(N::kLast, s.last);
    failed |= reg.WriteString(N::kFrom, s.from);
    failed |= reg.WriteString(N::kTo, s.to);
    failed |= reg.WriteString(N::kZorPath, s.zorPath);
    return failed == 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace zor
