/*
 * Holds the report dialog's rules apart from its window. OpeningValues turns stored settings into
 * the values the dialog shows, and CheckReportValues validates them on OK. SettingsOf writes them
 * back in the same stored form, and PeriodOf turns checked values into a UTC period for the
 * reporting driver. The stored last setting is the text number;unit, which OpeningValues and
 * SettingsOf both follow.
 */
#include "ui/logic/ReportDlgLogic.h"

#include <new>

#include "app/InstallSettings.h"
#include "foundation/FileName.h"
#include "foundation/Format.h"
#include "platform/FileSystem.h"
#include "reporting/LogDateTime.h"

namespace zor::ui {
namespace {

constexpr char16_t kBlank = u' ';

// A decimal number with nothing after it; nothing for other text or one out of int's range.
std::optional<long long> Decimal(StringView text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    // Blanks may follow the digits, but a blank between digits makes the text invalid: "1 2" fails
    // in the loop below.
    if (text[i] == u' ') break;
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    // The magnitude is capped at 1,000,000,000, which keeps the result within int for the casts
    // the callers make.
    if (value > 1000000000LL) return std::nullopt;
  }
  for (; i < text.size(); ++i) {
    if (text[i] != u' ') return std::nullopt;
  }
  return negative ? -value : value;
}

bool FileExists(const String& path) {
  platform::FileStatus status;
  return !path.empty() && platform::SystemFileSystem().Status(ToUtf8(path), true, status) == 0;
}

}  // namespace

int MaxOfUnit(int unit) {
  return unit == kUnitHours ? kMaxHours : kMaxDays;
}

ReportDlgValues OpeningValues(const ReportDialogSettings& stored, const String& defaultLogFolder) {
  ReportDlgValues v;
  if (stored.keyFound) {
    v.definitionFile = stored.xmlFile;
    v.utc = stored.utc;
    v.lastMode = stored.lastMode;
    v.readDirect = stored.readDirect;
    v.logFolder = stored.zorPath;
    if (!stored.from.empty()) v.from = ParseLogDateTime(stored.from, kBlank);
    if (!stored.to.empty()) v.to = ParseLogDateTime(stored.to, kBlank);
  }
  if (v.logFolder.empty()) v.logFolder = defaultLogFolder;
  long long number = 1;
  int unit = kUnitDays;
  if (stored.keyFound && !stored.last.empty()) {
    // Example: "12;1" gives hours and 12, and "400;0" gives days and 1, since 400 exceeds 365.
    // Text without ';' leaves the unit text empty, which means days. The unit is read first
    // because the number's range depends on it.
    const std::size_t split = stored.last.find(u';');
    const String first = stored.last.substr(0, split);
    const String second = split == String::npos ? String() : stored.last.substr(split + 1);
    const auto u = Decimal(second);
    unit = u && (*u == kUnitDays || *u == kUnitHours) ? static_cast<int>(*u) : kUnitDays;
    // A number OK would accept for its unit reopens as it was stored; any other as 1.
    const auto n = Decimal(first);
    number = n && *n >= 1 && *n <= MaxOfUnit(unit) ? *n : 1;
  }
  v.lastNumber = Format(u"%d", static_cast<int>(number));
  v.lastUnit = unit;
  return v;
}

std::optional<ReportDlgFailure> CheckReportValues(const ReportDlgValues& v) {
  using C = ReportDlgControls;
  if (v.definitionFile.empty()) return ReportDlgFailure{410, C::kDefinition, {}, {}};
  if (!FileExists(v.definitionFile)) {
    return ReportDlgFailure{415, C::kDefinition, v.definitionFile, {}};
  }
  const auto number = Decimal(v.lastNumber);
  const int max = MaxOfUnit(v.lastUnit);
  // The number is checked in both modes, so a bad count blocks OK even when from-to is chosen. The
  // message gets 1 and the unit's maximum as its insertions.
  if (!number || *number < 1 || *number > max) {
    return ReportDlgFailure{v.lastUnit == kUnitHours ? 412 : 411, C::kLastNumber, String(u"1"),
                            Format(u"%d", max)};
  }
  if (v.readDirect) {
    if (v.logFolder.empty()) return ReportDlgFailure{413, C::kLogFolder, {}, {}};
    if (!platform::IsDirectory(ToUtf8(v.logFolder))) {
      return ReportDlgFailure{416, C::kLogFolder, v.logFolder, {}};
    }
    // A folder the run could not read would end it later with nothing to show for it.
    std::vector<std::string> names;
    if (const int error = platform::SystemFileSystem().List(ToUtf8(v.logFolder), names)) {
      return ReportDlgFailure{416, C::kLogFolder, v.logFolder, {}, error};
    }
  }
  if (!v.lastMode) {
    // Whole minutes after rounding by half a second.
    const long long seconds = DifferenceInSeconds(v.to, v.from);
    // Invalid pickers or a span under a minute fail with the focus on the from date.
    if (!v.from.IsValid() || !v.to.IsValid() || seconds < 60) {
      return ReportDlgFailure{418, C::kFromDate, {}, {}};
    }
  }
  return std::nullopt;
}

ReportDialogSettings SettingsOf(const ReportDlgValues& v) {
  ReportDialogSettings s;
  s.keyFound = true;
  s.xmlFile = v.definitionFile;
  s.utc = v.utc;
  s.lastMode = v.lastMode;
  s.readDirect = v.readDirect;
  const auto number = Decimal(v.lastNumber);
  // Text that is not a decimal is stored as 0, which OpeningValues reopens as 1.
  s.last = Format(u"%d;%d", number ? static_cast<int>(*number) : 0, v.lastUnit);
  if (v.from.IsValid()) s.from = FormatLogDateTime(v.from, kBlank);
  if (v.to.IsValid()) s.to = FormatLogDateTime(v.to, kBlank);
  s.zorPath = v.logFolder;
  return s;
}

ReportPeriodUtc PeriodOf(const ReportDlgValues& v, const Clock& clock) {
  ReportPeriodUtc period;
  if (v.lastMode) {
    // Counted back from now in real time, so that a change of daylight saving time within the
    // period neither adds nor loses an hour: local times are only a way of showing it.
    const long long number = Decimal(v.lastNumber).value_or(1);
    // Example: 2 days is 172800 seconds, so the period runs from now minus 172800 s to now minus
    // 60 s. A number that is not a decimal counts as 1.
    const long long seconds = v.lastUnit == kUnitHours ? number * 3600 : number * 86400;
    const DateTimeValue now = clock.NowUtc();
    period.from = AddSeconds(now, -seconds);
    period.to = AddSeconds(now, -60);
    return period;
  }
  // Pickers are taken as UTC or converted from local time according to the dialog's choice. The
  // values are expected to have passed CheckReportValues.
  period.from = v.utc ? v.from : v.from.LocalToUtc();
  period.to = v.utc ? v.to : v.to.LocalToUtc();
  return period;
}

String DefaultLogFolder() {
  try {
    if (String path = ReadReportPath(); !path.empty()) return path;
    CFileName data;
    data.SetDirectory(CFileName::kZorDataRoot);
    String folder = data.GetFullPath();
    // The folder itself, with its trailing separator, not its "." entry.
    if (folder.size() > 2 && folder.ends_with(u"/.")) folder.pop_back();
    return folder;
  } catch (const std::bad_alloc&) {
    return String();
  }
}

String DefinitionFileFilter(StringView name) {
  constexpr StringView kPattern = u"(*.xml)";
  String filter(name);
  while (!filter.empty() && filter.back() == u' ') filter.pop_back();
  // Trailing blanks are dropped first, so "Definitions (*.xml) " comes back as "Definitions
  // (*.xml)" and "Definitions" becomes "Definitions (*.xml)". An empty name gives "(*.xml)" alone.
  if (filter.size() >= kPattern.size() &&
      filter.compare(filter.size() - kPattern.size(), kPattern.size(), kPattern) == 0) {
    return filter;
  }
  if (!filter.empty()) filter += u' ';
  return filter + String(kPattern);
}

}  // namespace zor::ui
