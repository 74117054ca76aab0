// What the report dialog remembers of its last successful OK, under the monitor's "Reporting" key.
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

struct ReportDialogNames {
  static constexpr char16_t kSubKey[] = u"Reporting";
  static constexpr char16_t kXmlFile[] = u"XmlFile";
  static constexpr char16_t kTimeZone[] = u"TimeZone";
  static constexpr char16_t kTime[] = u"Time";
  static constexpr char16_t kLast[] = u"Last";
  static constexpr char16_t kFrom[] = u"From";
  static constexpr char16_t kTo[] = u"To";
  static constexpr char16_t kReadDirect[] = u"ReadDirect";
  static constexpr char16_t kZorPath[] = u"ZorPath";
};

ReportDialogSettings LoadReportDialogSettings();
// A key that cannot be written is skipped without notice; false then.
bool SaveReportDialogSettings(const ReportDialogSettings& settings);

}  // namespace zor
