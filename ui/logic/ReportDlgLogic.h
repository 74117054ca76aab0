// The report dialog without its window: the values it opens with, the checks of OK with the
// control that gets the focus, and the period handed to the reporting driver.
#pragma once

#include <cstdint>
#include <optional>

#include "app/ReportDialogSettings.h"
#include "foundation/DateTime.h"
#include "foundation/String.h"

namespace zor::ui {

struct ReportDlgControls {
  static constexpr int kTemplateId = 8068;
  static constexpr int kIconId = 8005;
  static constexpr int kDefinition = 8088;
  static constexpr int kBrowseDefinition = 8089;
  static constexpr int kUtc = 8161;
  static constexpr int kLocal = 8162;
  static constexpr int kLastMode = 8090;
  static constexpr int kFromToMode = 8091;
  static constexpr int kLastNumber = 8106;
  static constexpr int kLastSpin = 8105;
  static constexpr int kLastUnit = 8104;
  static constexpr int kLastLabel = 8103;
  static constexpr int kFromDate = 8081;
  static constexpr int kFromTime = 8082;
  static constexpr int kToDate = 8083;
  static constexpr int kToTime = 8084;
  static constexpr int kFromLabel = 8100;
  static constexpr int kToLabel = 8101;
  static constexpr int kReadDirect = 8109;
  static constexpr int kLogFolder = 8080;
  static constexpr int kBrowseFolder = 8087;
  static constexpr int kLogFolderLabel = 8102;
  // Texts of the dialog.
  static constexpr int kDaysText = 1020;
  static constexpr int kHoursText = 1090;
  static constexpr int kFileDialogTitle = 1087;
  static constexpr int kFolderDialogTitle = 1088;
  static constexpr int kFilterName = 1089;
  static constexpr int kCaption = 1094;
};

inline constexpr int kUnitDays = 0;
inline constexpr int kUnitHours = 1;
inline constexpr int kMaxDays = 365;
inline constexpr int kMaxHours = 8760;

// What the dialog shows and, after OK, what its caller reads.
struct ReportDlgValues {
  String definitionFile;
  String logFolder;
  bool utc = false;
  bool lastMode = false;
  bool readDirect = false;
  String lastNumber = u"1";  // the edit's text
  int lastUnit = kUnitDays;
  // The pickers (local or UTC as the choice says); invalid: the pickers keep their own.
  DateTimeValue from;
  DateTimeValue to;
};

// A failed check: the message, its insertions and the control that gets the focus.
struct ReportDlgFailure {
  std::int32_t code = 0;
  int focus = 0;
  std::optional<String> insertion1;
  std::optional<String> insertion2;
  // The platform error the message shows with it (a folder that cannot be read); 0 for none.
  std::int32_t error = 0;
};

// The values the dialog opens with; defaultLogFolder is taken when none is stored.
ReportDlgValues OpeningValues(const ReportDialogSettings& stored, const String& defaultLogFolder);
// The spin range of a unit.
int MaxOfUnit(int unit);

// The checks of OK in their order; nothing when the values are good.
std::optional<ReportDlgFailure> CheckReportValues(const ReportDlgValues& values);
// What OK stores.
ReportDialogSettings SettingsOf(const ReportDlgValues& values);

// The period of a checked dialog, in UTC: the last N days or hours before now (to one minute
// before now), or the pickers' from and to; local times converted by the time-zone rules of the
// dates themselves.
struct ReportPeriodUtc {
  DateTimeValue from;
  DateTimeValue to;
};
ReportPeriodUtc PeriodOf(const ReportDlgValues& values, const Clock& clock);

// The folder the log folder starts with: the server's report folder, else the ZOR data folder.
String DefaultLogFolder();

// The file dialog's filter of definitions: the filter's name (text 1089) with the pattern
// "(*.xml)" once, also when the name already ends with it.
String DefinitionFileFilter(StringView name);

}  // namespace zor::ui
