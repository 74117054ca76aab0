// What the report dialog remembers of its last successful OK, under the monitor's "Reporting" key
// (server/SettingsTable.h: kReportingKey and its values).
#pragma once

#include "foundation/String.h"

namespace zor {

struct ReportDialogSettings {
  bool keyFound = false;  // without the key the dialog opens with local time
  String xmlFile;
  bool utc = false;
  bool lastMode = false;
  String last;  // "%d;%d": number and unit
  String from;  // date-time texts "dd.mm.yyyy hh:mm:ss"
  String to;
  bool readDirect = false;
  String zorPath;
};

ReportDialogSettings LoadReportDialogSettings();
// A key that cannot be written is skipped without notice; false then.
bool SaveReportDialogSettings(const ReportDialogSettings& settings);

}  // namespace zor
