/*
 * Loads and saves the report dialog's fields in the Reporting key, with flags kept as 0/1 numbers
 * and the other fields as texts.
 */
#include "app/ReportDialogSettings.h"

#include <new>

#include "server/QrvGuardRegistry.h"

namespace zor {

ReportDialogSettings LoadReportDialogSettings() {
  ReportDialogSettings s;
  try {
    using namespace settings;
    CQrvGuardRegistry reg;
    reg.Select(kReportingKey);
    // Without the key every field keeps its default and keyFound stays false.
    if (reg.OpenKey() != 0) return s;
    s.keyFound = true;
    s.xmlFile = reg.Read(kReportXmlFile);
    // Only a stored 1 means local time; any other number reads as UTC.
    s.utc = reg.Read(kReportTimeZone) != 1;
    s.lastMode = reg.Read(kReportTime) == 1;
    s.last = reg.Read(kReportLast);
    s.from = reg.Read(kReportFrom);
    s.to = reg.Read(kReportTo);
    s.readDirect = reg.Read(kReportReadDirect) == 1;
    s.zorPath = reg.Read(kReportZorPath);
  } catch (const std::bad_alloc&) {
  }
  return s;
}

bool SaveReportDialogSettings(const ReportDialogSettings& s) {
  try {
    using namespace settings;
    CQrvGuardRegistry reg;
    reg.Select(kReportingKey);
    if (reg.CreateKey() != 0) return false;
    // Statuses are ORed together, so any failure makes the result nonzero while every write is
    // still tried.
    long failed = 0;
    failed |= reg.Write(kReportXmlFile, s.xmlFile);
    failed |= reg.Write(kReportTimeZone, s.utc ? 0 : 1);
    failed |= reg.Write(kReportTime, s.lastMode ? 1 : 0);
    failed |= reg.Write(kReportReadDirect, s.readDirect ? 1 : 0);
    failed |= reg.Write(kReportLast, s.last);
    failed |= reg.Write(kReportFrom, s.from);
    failed |= reg.Write(kReportTo, s.to);
    failed |= reg.Write(kReportZorPath, s.zorPath);
    return failed == 0;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace zor
