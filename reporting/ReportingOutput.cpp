// The engine's output side: the report run, the top list in passes, sections and placeholders.
#include <algorithm>
#include <new>

#include "foundation/Format.h"
#include "platform/HostAccount.h"
#include "reporting/LogDateTime.h"
#include "reporting/ReportColumnText.h"
#include "reporting/ReportDateFormat.h"
#include "reporting/ReportOutputCheck.h"
#include "reporting/ReportingBase.h"
#include "serverdata/LogActions.h"

namespace zor {
namespace {

// The placeholder of a count column kind.
int CountSlot(int kind) {
  // Any kind other than the six count kinds gives -1, which WriteListSection takes as a column
  // that writes nothing.
  switch (kind) {
    case kKindTotalIssued:
      return CReportLine::kSlotIssued;
    case kKindTotalInUse:
      return CReportLine::kSlotInUse;
    case kKindTotalBorrowIssued:
      return CReportLine::kSlotBorrowIssued;
    case kKindTotalBorrowed:
      return CReportLine::kSlotBorrowed;
    case kKindTotalFree:
      return CReportLine::kSlotFree;
    case kKindTotalChanging:
      return CReportLine::kSlotChanging;
    default:
      return -1;
  }
}

// Whether a list column's cell and filter need no more of an event than the leading fields of
// its log line (the module, state and count columns are filled once the event is kept).
bool UsesLeadingFieldsOnly(int kind) {
  // Action, bundle, action time, expire time and single-log cells force event.Complete() before
  // they are made.
  switch (kind) {
    case kKindAction:
    case kKindBundle:
    case kKindActionTime:
    case kKindExpireTime:
    case kKindSingleLog:
      return false;
    default:
      return true;
  }
}

// The placeholder a column writes in a summary line; -1 for kinds a summary does not write.
int SummarySlot(int kind) {
  switch (kind) {
    case kKindDateTime:
      return CReportLine::kSlotDateTime;
    case kKindModule:
      return CReportLine::kSlotModule;
    case kKindBundle:
      return CReportLine::kSlotBundle;
    case kKindLogFrom:
      return CReportLine::kSlotLogFrom;
    case kKindSingleLog:
      return CReportLine::kSlotSingleLog;
    default:
      return CountSlot(kind);
  }
}

// The length excludes the terminating null, so compare can test a name at any position without
// building a substring.
struct Placeholder {
  const char16_t* name;
  std::size_t length;
};

// Replaces every placeholder of `names` found in one walk over the text, the first name of the
// table winning where several start at one place. Inserted values are not looked at again.
template <std::size_t N, typename Value>
String ReplaceAll(StringView text, const Placeholder (&names)[N], Value value) {
  String out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Only a '%' can start a placeholder, so other characters are copied without trying the table.
    if (text[i] == u'%') {
      bool replaced = false;
      for (std::size_t n = 0; n < N; ++n) {
        // Near the end of the text fewer characters remain than the name's length, and the
        // comparison then fails. For "%DATE%TIME" the head table gives value(5) followed by
        // value(6).
        if (text.compare(i, names[n].length, names[n].name) == 0) {
          out += value(n);
          i += names[n].length;
          replaced = true;
          break;
        }
      }
      // A '%' that starts no name is copied as is, and the walk moves on by one character.
      if (replaced) continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

template <std::size_t N>
constexpr Placeholder Named(const char16_t (&name)[N]) {
  // N counts the terminating null: Named(u"%DATE") gets length 5.
  return Placeholder{name, N - 1};
}

// The index of each name is the case number in ReplaceHeadPlaceholders: 0 is the license serial
// number, 7 the time zone.
constexpr Placeholder kHeadPlaceholders[] = {
    Named(u"%ZOR_LICENSESERIALNUMBER"),
    Named(u"%ZOR_DONGLESERIALNUMBER"),
    Named(u"%ZOR_VERSION"),
    Named(u"%ZOR_LICENSEENDDATE"),
    Named(u"%CREATORNAME"),
    Named(u"%DATE"),
    Named(u"%TIME"),
    Named(u"%TZONE"),
};

// Three groups of six in the order year, month, day, hour, minute, second: the first group takes
// the `from` date, the second `to`, the third the report time. ReplaceFileNamePlaceholders relies
// on index / 6 and index % 6 for this.
constexpr Placeholder kFileNamePlaceholders[] = {
    Named(u"%FFYEAR"),   Named(u"%FFMONTH"),  Named(u"%FFDAY"),    Named(u"%FFHOUR"),
    Named(u"%FFMINUTE"), Named(u"%FFSECOND"), Named(u"%FTYEAR"),   Named(u"%FTMONTH"),
    Named(u"%FTDAY"),    Named(u"%FTHOUR"),   Named(u"%FTMINUTE"), Named(u"%FTSECOND"),
    Named(u"%FNYEAR"),   Named(u"%FNMONTH"),  Named(u"%FNDAY"),    Named(u"%FNHOUR"),
    Named(u"%FNMINUTE"), Named(u"%FNSECOND"),
};

// The account running the report: "user.dns.domain" on a computer with a DNS domain, else
// "DOMAIN\user" for a domain account, else the user name; "???" when it cannot be read.
String CreatorName() {
  platform::HostAccount& host = platform::SystemHostAccount();
  // Names too long for the platform's buffers count as unreadable there.
  constexpr std::size_t kLongest = 299;
  String account = host.SamUserName();
  String dnsDomain = host.DnsDomain();
  if (account.size() > kLongest) account.clear();
  if (dnsDomain.size() > kLongest) dnsDomain.clear();
  String domain;
  String user = account;
  const std::size_t slash = account.rfind(u'\\');
  if (slash != String::npos) {
    domain = account.substr(0, slash);
    user = account.substr(slash + 1);
  }
  // Also reached when the account name was too long and cleared above.
  if (user.empty()) user = u"???";
  // A DNS domain takes precedence over the account's own domain part.
  if (!dnsDomain.empty()) return user + u'.' + dnsDomain;
  if (!domain.empty()) return domain + u'\\' + user;
  return user;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts

String CReportingBase::FormatDateCell(const DateTimeValue& date, StringView format) const {
  // The column and ctrl are locals: column.ctrl points at ctrl only for the CellDate call below.
  CReportLayoutColumn column;
  column.wideFormat = ToWide(format);
  CReportingCtrl ctrl;
  ctrl.format = String(format);
  column.ctrl = &ctrl;
  return CellDate(date, column);
}

String CReportingBase::CellDate(const DateTimeValue& date,
                                const CReportLayoutColumn& column) const {
  if (!date.IsValid()) return u"-";
  // The column's format comes first, then defaultFormat_, then the locale's default date text.
  const DateTimeValue shown = utc_ ? date : date.UtcToLocal();
  if (!column.ctrl->format.empty()) return FormatDateWith(shown, column.wideFormat, utc_);
  if (!defaultFormat_.empty()) return FormatDateWith(shown, defaultFormat_, utc_);
  return DefaultDateText(shown, localeDates_);
}

String CReportingBase::ActionText(std::int32_t action, StringView actor, std::int32_t messageCode) {
  // The actor is added only when it is not empty, and the message only with an actor and a
  // positive code.
  String text(ActionName(action));
  if (!actor.empty()) {
    text += u" by ";
    text += actor;
    if (messageCode > 0) {
      text += u' ';
      text += MessageText(messageCode);
    }
  }
  return text;
}

String CReportingBase::StateText(std::int32_t statusCode) {
  if (statusCode == 0) return u"OK";
  return u"FAILURE " + MessageText(statusCode);
}

String CReportingBase::ReplaceHeadPlaceholders(StringView text) {
  // Without any '%' the text is returned unchanged, and neither the time nor the creator name is
  // computed.
  if (text.find(u'%') == StringView::npos) return String(text);
  // reportTime_ is set once in RunReport, so %DATE and %TIME give the same instant in every head
  // line of a run.
  const DateTimeValue now = utc_ ? reportTime_ : reportTime_.UtcToLocal();
  auto dated = [this](const DateTimeValue& value, const String& format) {
    return format.empty() ? DefaultDateText(value, localeDates_)
                          : FormatDateWith(value, format, utc_);
  };
  return ReplaceAll(text, kHeadPlaceholders, [&](std::size_t index) -> String {
    switch (index) {
      case 0:
        return serverFacts_.licenseSerialNumber;
      case 1:
        return serverFacts_.dongleSerialNumber;
      case 2:
        return serverFacts_.version;
      case 3:
        // Without facts from the server the end date shows "-"; an invalid end date gets
        // NoEndDateText.
        if (!serverFacts_.fetched) return u"-";
        if (!serverFacts_.licenseEndDate.IsValid()) return NoEndDateText();
        // The end date is the server's, shown as it comes.
        return dateFormat_.empty() ? DefaultDateText(serverFacts_.licenseEndDate, localeDates_)
                                   : FormatDateWith(serverFacts_.licenseEndDate, dateFormat_, true);
      case 4:
        // The account is looked up the first time %CREATORNAME is met; creatorName_ keeps it for
        // later lines.
        if (!creatorNameKnown_) {
          creatorName_ = CreatorName();
          creatorNameKnown_ = true;
        }
        return creatorName_;
      case 5:
        return dated(now, dateFormat_);
      case 6:
        return dated(now, timeFormat_);
      default:
        // Index 7, %TZONE.
        return utc_ ? String(u"UTC") : LocalTimeText();
    }
  });
}

void CReportingBase::ReplaceFileNamePlaceholders(const DateTimeValue& from,
                                                 const DateTimeValue& to) {
  // The output path itself may hold placeholders, so they are replaced before directories are
  // created or the file is opened.
  const String path = outputFile_.GetFullPath();
  DateTimeParts parts[3];
  const DateTimeValue dates[3] = {from, to, reportTime_};
  for (int i = 0; i < 3; ++i) {
    const DateTimeValue shown = utc_ ? dates[i] : dates[i].UtcToLocal();
    // A date that cannot be split shows -1 in every part: "%04d" gives "-001" and "%02d" gives
    // "-1".
    if (!shown.ToParts(parts[i])) parts[i] = DateTimeParts{-1, -1, -1, -1, -1, -1};
  }
  outputFile_.SetPath(ReplaceAll(path, kFileNamePlaceholders, [&](std::size_t index) {
    // For example index 8 (%FTDAY) takes parts[1], the `to` date, and case 2, its day.
    const DateTimeParts& p = parts[index / 6];
    switch (index % 6) {
      case 0:
        return Format(u"%04d", p.year);
      case 1:
        return Format(u"%02d", p.month);
      case 2:
        return Format(u"%02d", p.day);
      case 3:
        return Format(u"%02d", p.hour);
      case 4:
        return Format(u"%02d", p.minute);
      default:
        return Format(u"%02d", p.second);
    }
  }));
}

String CReportingBase::RangeText(const DateTimeValue& value) const {
  return DefaultDateText(utc_ ? value : value.UtcToLocal(), localeDates_);
}

// ---------------------------------------------------------------------------------------------
// The run

bool CReportingBase::CreateReport(const DateTimeValue& from, const DateTimeValue& to,
                                  bool fromFiles) {
  // Only running out of memory is caught: the output begun so far is discarded and the
  // out-of-memory status reported.
  try {
    return RunReport(from, to, fromFiles);
  } catch (const std::bad_alloc&) {
    writer_.Discard();
    Message(kStatusOutOfMemory, 0);
    return false;
  }
}

bool CReportingBase::RunReport(const DateTimeValue& from, const DateTimeValue& to, bool fromFiles) {
  if (!LoadDefinition()) return false;
  // A definition with no top list and no columns writes no file and still counts as success.
  if (topList_.empty() && listColumns_.empty() && summaryColumns_.empty() &&
      defaultBundleColumns_.empty()) {
    Message(kMsgNothingToWrite, 0, outputFile_.GetFullPath());
    return true;
  }
  // Set before ReplaceFileNamePlaceholders, which uses it for the third group of placeholders.
  reportTime_ = SystemClock().NowUtc();
  localeDates_ = LocaleDateFormats();
  ReplaceFileNamePlaceholders(from, to);
  if (outputFile_.CreateDirectories() != 0) {
    Message(kMsgNoDirectory, 0, outputFile_.GetDirectory());
    return false;
  }
  const String path = outputFile_.GetFullPath();
  missingDays_.clear();
  // Only the logs that take part in the report are checked against the output path; the others are
  // passed as nullptr.
  if (ReplacesAnInput(path, definitionFile_.GetFullPath(),
                      {PrimaryTakesPart() ? &primaryLog_ : nullptr,
                       PrimaryTakesPart() ? &shortPrimaryLog_ : nullptr,
                       StandbyTakesPart() ? &standbyLog_ : nullptr},
                      from, to)) {
    Message(kMsgOutputIsInput, 0, path);
    return false;
  }
  if (const int error = writer_.Create(path); error != 0) {
    Message(kMsgReportNotOpened, error, path);
    return false;
  }
  // State of an earlier run on the same object is reset: heading bits, kept-apart present events
  // and the name caches.
  headingsWritten_ = 0;
  presentKeptApart_ = false;
  presentEvents_.Clear();
  systemNames_.clear();
  moduleNames_.clear();
  line_.SetSeparator(separator_);

  PrepareLogPrefilter();
  const std::int32_t collectStatus = CollectPresent();
  // With two or more column lists in use, the whole range is gathered into one event list and the
  // top list is written in one pass; with at most one, WritePerDay writes the log day by day.
  const int columnLists = (listColumns_.empty() ? 0 : 1) + (summaryColumns_.empty() ? 0 : 1) +
                          (defaultBundleColumns_.empty() ? 0 : 1);
  bool ok = true;
  if (columnLists >= 2) {
    std::int32_t status = 0;
    if ((sectionSet_ & kAnyFromLog) != 0) {
      // The present users stay for the present part of the list sections; the log's events
      // take the event list.
      if ((sectionSet_ & kListOfPresent) != 0) {
        // The move leaves events_ in an unspecified state, so Clear makes it empty before
        // CollectUsage fills it.
        presentEvents_ = std::move(events_);
        events_.Clear();
        presentKeptApart_ = true;
      }
      status = CollectUsage(from, to, fromFiles);
    }
    WriteTopList(kPassAll);
    // A failed collection still wrote the top list, but the output is discarded below.
    ok = status == 0;
  } else {
    ok = WritePerDay(from, to, fromFiles) == 0;
  }

  // An abandoned run discards its output without any message.
  if (RunAbandoned()) {
    writer_.Discard();
    return false;
  }
  if (!ok) {
    // The report takes the place of an earlier one only when it was made.
    writer_.Discard();
    Message(kMsgLogNotRead, 0, RangeText(from), RangeText(to));
  } else if (const int error = writer_.Close(); error != 0) {
    // A report that could not be written whole is not reported as written.
    Message(kMsgReportNotOpened, error, path);
    ok = false;
  } else if (missingDays_.empty()) {
    Message(kMsgReportWritten, 0, path);
  } else {
    Message(kMsgReportIncomplete, 0, path, CReportingFile::DayListText(missingDays_));
  }
  // A failure while gathering the present users is reported after the outcome message, also when
  // the report was written.
  if (collectStatus != 0) Message(collectStatus, 0);
  return ok;
}

std::int32_t CReportingBase::WritePerDay(const DateTimeValue& from, const DateTimeValue& to,
                                         bool fromFiles) {
  // The head lines and the present parts come first, before any day of the log.
  WriteTopList(kPassHead);
  WriteTopList(kPassPresent);
  // Without sections that read the log, nothing else is written.
  if ((sectionSet_ & kAnyFromLog) == 0) return 0;
  const std::uint32_t lastDay = CReportingFile::DayNumber(to);

  if (fromFiles) {
    unsigned selection = 0;
    std::uint32_t day = CReportingFile::DayNumber(from);
    if (PrimaryTakesPart()) {
      // Bit 1 selects the primary logs, bit 2 the standby log.
      selection |= 1;
      primaryLog_.SetDay(day);
      shortPrimaryLog_.SetDay(day);
    }
    if (StandbyTakesPart()) {
      selection |= 2;
      standbyLog_.SetDay(day);
    }
    // Nothing to read, an invalid bound or an end before the start: the report keeps only its head
    // and present parts.
    if (selection == 0 || !from.IsValid() || !to.IsValid() || lastDay < day) return 0;
    // Every day's files are read ahead in a second thread while a day is written.
    {
      std::vector<String> plan;
      for (DateTimeValue at = from; at.IsValid();) {
        const std::uint32_t planned = CReportingFile::DayNumber(at);
        if (planned > lastDay) break;
        PlanDay(selection, planned, plan);
        // Stepping from the start of the day lets a `from` inside a day land on the next day's
        // midnight.
        at = AddSeconds(StartOfDay(at), 86400);
      }
      prefetch_.Start(std::move(plan));
      // The names are set to the first day again so the reading loop starts there.
      if ((selection & 1) != 0) {
        primaryLog_.SetDay(day);
        shortPrimaryLog_.SetDay(day);
      }
      if ((selection & 2) != 0) standbyLog_.SetDay(day);
    }
    DateTimeValue current = from;
    while (current.IsValid() && day <= lastDay) {
      ClearEvents();
      bool found = false;
      // A day whose reading raised unreadFiles_ is noted once as missing, so the final message
      // lists it.
      const std::uint32_t unreadBefore = unreadFiles_;
      ReadLogDay(selection, from, to, found);
      if (unreadFiles_ != unreadBefore) NoteMissingDay(day);
      // The log sections are written only for a day that had something to read.
      if (found) WriteTopList(kPassLog);
      current = AddSeconds(StartOfDay(current), 86400);
      day = CReportingFile::DayNumber(current);
      if ((selection & 1) != 0) {
        primaryLog_.SetDay(day);
        shortPrimaryLog_.SetDay(day);
      }
      if ((selection & 2) != 0) standbyLog_.SetDay(day);
    }
    prefetch_.Stop();
    // Reading from files always returns 0: unreadable days show up in missingDays_ instead.
    return 0;
  }

  // From the server, one day at a time; the last day ends at `to`, not at its midnight.
  std::int32_t firstFailure = 0;
  bool anySucceeded = false;
  DateTimeValue start = from;
  while (start.IsValid() && to.IsValid() && CReportingFile::DayNumber(start) <= lastDay) {
    // Each window ends at 23:59:59 of its day or at `to`: from 10:00 on one day to 12:00 the next
    // gives 10:00 to 23:59:59, then 00:00 to 12:00.
    DateTimeValue dayEnd = AddSeconds(StartOfDay(start), 86399);
    if (!dayEnd.IsValid() || DifferenceInSeconds(to, dayEnd) < 0) dayEnd = to;
    ClearEvents();
    const std::int32_t status = CollectUsage(start, dayEnd, false);
    if (status == 0) {
      WriteTopList(kPassLog);
      anySucceeded = true;
    } else {
      NoteMissingDay(CReportingFile::DayNumber(start));
      if (firstFailure == 0) firstFailure = status;
    }
    start = AddSeconds(StartOfDay(start), 86400);
  }
  // One day read from the server is enough for success; otherwise the first failure is returned,
  // and 0 when the loop never ran.
  return anySucceeded ? 0 : firstFailure;
}

// ---------------------------------------------------------------------------------------------
// Writing

void CReportingBase::EmitLine() {
  // rendered_ is a member so its buffer is reused for every line.
  line_.Render(rendered_);
  writer_.WriteLine(rendered_);
}

const CReportSectionLayout& CReportingBase::Layout(const CReportingCtrl& section,
                                                   const CReportingCtrlList& columns) {
  // Layouts are keyed by the section record's address, which stays valid because the list keeps
  // records in place; a layout is built on first use and kept.
  auto& layout = layouts_[&section];
  if (!layout) layout = std::make_unique<CReportSectionLayout>(section, columns);
  return *layout;
}

const CReportingCtrlList& CReportingBase::SummaryColumnsOf(const CReportingCtrl& section) const {
  // Only summary sections come here, so any kind other than kKindSummary means the default-bundle
  // summary.
  return section.kind == kKindSummary ? summaryColumns_ : defaultBundleColumns_;
}

const String& CReportingBase::CachedSystemName(std::int32_t number) {
  auto it = systemNames_.find(number);
  // Each number is looked up once per run; RunReport clears the cache.
  if (it == systemNames_.end()) it = systemNames_.emplace(number, SystemName(number)).first;
  return it->second;
}

const String& CReportingBase::CachedModuleName(std::int32_t number) {
  auto it = moduleNames_.find(number);
  if (it == moduleNames_.end()) it = moduleNames_.emplace(number, ModuleName(number)).first;
  return it->second;
}

bool CReportingBase::WriteTopList(unsigned pass) {
  bool wrote = false;
  for (const CReportingCtrl& ctrl : topList_) {
    // The 16-bit cast keeps a negative number from spreading its sign over higher bits: -1 becomes
    // 65535, number 3 selects both modes.
    const auto mode = static_cast<unsigned>(static_cast<std::uint16_t>(ctrl.number));
    switch (ctrl.kind) {
      case kKindLineSpacing:
        // Line spacing and text lines are written only in the head pass.
        if ((pass & kPassHead) != 0) {
          for (int i = 0; i < ctrl.number; ++i) writer_.WriteLine(StringView());
        }
        break;
      case kKindText:
        if ((pass & kPassHead) != 0) {
          const String text = ReplaceHeadPlaceholders(ctrl.text);
          if (!text.empty()) writer_.WriteLine(text);
        }
        break;
      case kKindList:
        // The pass bits are tested directly against the section's mode bits.
        if ((pass & mode) == 0) break;
        // When the present users were kept apart, the present part and the log part each come from
        // their own event list.
        if (presentKeptApart_) {
          if ((pass & mode & kModePresent) != 0 &&
              WriteListSection(ctrl, ctrl.number, presentEvents_)) {
            wrote = true;
          }
          if ((pass & mode & kModeLog) != 0 && WriteListSection(ctrl, ctrl.number, events_)) {
            wrote = true;
          }
        } else if (WriteListSection(ctrl, ctrl.number, events_)) {
          wrote = true;
        }
        break;
      case kKindSummary:
      case kKindDefaultBundleSummary: {
        if ((pass & mode) == 0) break;
        const bool fromLog = (mode & kModeLog) != 0;
        // Heading bits: 1 and 2 for list sections (WriteListSection), 4 and 8 for summaries of the
        // present and of the log, 16 and 32 for default-bundle summaries, so each heading is
        // written at most once per run.
        const std::uint16_t bit =
            ctrl.kind == kKindSummary ? (fromLog ? 8 : 4) : (fromLog ? 32 : 16);
        WriteSectionHeading(ctrl.text, SummaryColumnsOf(ctrl), ctrl, bit);
        // The whole mode counts, so a summary of both writes its present rows in every pass. Its
        // rows from the log only come where the log was read: otherwise the event list holds no
        // events of the log, at most the present users.
        const bool logRead = (pass & kPassLog) != 0 && (sectionSet_ & kAnyFromLog) != 0;
        if (fromLog && logRead && WriteSummaryFromLog(ctrl)) wrote = true;
        if ((mode & kModePresent) != 0 && WriteSummaryOfPresent(ctrl)) wrote = true;
        break;
      }
      default:
        break;
    }
  }
  return wrote;
}

const CReportingCtrl* CReportingBase::WriteSectionHeading(const String& heading,
                                                          const CReportingCtrlList& columns,
                                                          const CReportingCtrl& section,
                                                          std::uint16_t bit) {
  // The bit is set only after something was written, so a heading whose lines are all empty stays
  // due.
  const bool due = (headingsWritten_ & bit) == 0;
  bool wrote = false;
  const CReportingCtrl* first = nullptr;
  for (const CReportingCtrl& ctrl : columns) {
    // The column list holds the columns of every section; only this section's are looked at.
    if (ctrl.section != &section) continue;
    if (ctrl.kind == kKindLineSpacing) {
      if (due && ctrl.number > 0) {
        for (int i = 0; i < ctrl.number; ++i) writer_.WriteLine(StringView());
        wrote = true;
      }
      continue;
    }
    if (ctrl.kind == kKindText) {
      if (due) {
        const String text = ReplaceHeadPlaceholders(ctrl.text);
        if (!text.empty()) {
          writer_.WriteLine(text);
          wrote = true;
        }
      }
      continue;
    }
    // The first real column ends the walk: the lines before it form the heading, and the section's
    // heading line is written just before it. Without a real column nullptr is returned.
    first = &ctrl;
    if (due && !heading.empty()) {
      writer_.WriteLine(heading);
      wrote = true;
    }
    break;
  }
  if (wrote) headingsWritten_ |= bit;
  return first;
}

bool CReportingBase::FillCounts(const CSMReport& totals, bool approximate,
                                const CReportSectionLayout& layout) {
  // Free is issued minus in use, never below 0, computed in 64 bits: issued 5 and in use 7 give 0.
  const std::int64_t free = std::max<std::int64_t>(
      0, static_cast<std::int64_t>(totals.issued) - static_cast<std::int64_t>(totals.inUse));
  const struct {
    int kind;
    std::int32_t value;
  } counts[] = {
      {kKindTotalIssued, totals.issued},
      {kKindTotalInUse, totals.inUse},
      {kKindTotalBorrowIssued, totals.borrowIssued},
      {kKindTotalBorrowed, totals.borrowed},
      {kKindTotalFree, static_cast<std::int32_t>(static_cast<std::uint32_t>(free))},
      {kKindTotalChanging, totals.changing},
  };
  for (const auto& count : counts) {
    const CReportLayoutColumn* column = layout.FirstOfKind(count.kind);
    if (column == nullptr) continue;
    const std::int32_t v = count.value;
    String& cell = line_.Value(CountSlot(count.kind));
    cell.clear();
    // A negative changing count is shown as "-".
    if (count.kind == kKindTotalChanging) {
      if (v < 0) {
        cell = u"-";
      } else {
        AppendUnsigned(cell, static_cast<std::uint32_t>(v));
      }
    } else {
      // "~" marks approximate counts: free only when positive, the others when not zero, so "~0"
      // never appears.
      const bool marked = count.kind == kKindTotalFree ? v > 0 : v != 0;
      if (approximate && marked) cell.push_back(u'~');
      AppendUnsigned(cell, static_cast<std::uint32_t>(v));
    }
    bool pass;
    if (column->filter.IsNumeric()) {
      // With a numeric filter a negative changing count always passes.
      pass = (count.kind == kKindTotalChanging && v < 0) || column->filter.MatchValue(v);
    } else {
      pass = column->filter.MatchText(cell);
    }
    // The first refused count drops the whole line; the cells already filled are not emitted.
    if (!pass) return false;
  }
  return true;
}

void CReportingBase::UserNameCell(const CReportingCtrl& ctrl, StringView user, StringView domain,
                                  String& cell) const {
  // Without a format the cell is the short name alone.
  if (ctrl.format.empty()) {
    cell.assign(ShortName(user, domain));
    return;
  }
  // One walk, so a domain or name holding "%USER" stays as it is.
  const Placeholder names[] = {Named(u"%DOMAIN"), Named(u"%USER")};
  cell = ReplaceAll(StringView(ctrl.format), names, [&](std::size_t index) {
    return index == 0 ? String(domain) : String(ShortName(user, domain));
  });
}

// Returns 0 when the filter refuses the name, -1 otherwise; `cell` holds the text only when it had
// to be built for the filter.
std::int8_t CReportingBase::NameColumnAnswer(const CReportLayoutColumn& column, StringView name,
                                             StringView domain, String& cell) const {
  const CReportColumnFilter& filter = column.filter;
  // Without a filter nothing is decided and the cell is not touched.
  if (!filter.HasFilter()) return -1;
  // The cell is made of the name and the domain alone: a pair seen before has its answer.
  if (const bool* known = column.answers.Find(name, domain); known != nullptr) {
    if (!*known) return 0;
  } else {
    if (column.ctrl->kind == kKindUserName) {
      UserNameCell(*column.ctrl, name, domain, cell);
    } else {
      cell.assign(ShortName(name, domain));
    }
    const bool keep = filter.MatchText(cell);
    column.answers.Keep(name, domain, keep);
    if (!keep) return 0;
  }
  return -1;
}

void CReportingBase::PrepareLogPrefilter() {
  logNameFilters_.clear();
  prefilterLog_ = false;
  // A summary writing log rows needs every event, so no event may be refused early.
  if (SummaryWritesLogRows()) return;
  for (const CReportingCtrl& ctrl : topList_) {
    // Only list sections that take events from the log can refuse them.
    if (ctrl.kind != kKindList || (ctrl.number & kModeLog) == 0) continue;
    std::vector<const CReportLayoutColumn*> filters;
    for (const CReportLayoutColumn& column : Layout(ctrl, listColumns_).Columns()) {
      const int kind = column.ctrl->kind;
      if ((kind == kKindUserName || kind == kKindUserComputer) && column.filter.HasFilter()) {
        filters.push_back(&column);
      }
    }
    // A section that may write any user's events: every event must be kept.
    if (filters.empty()) return;
    // One group of name columns per section: an event is refused only when every section's group
    // refuses it.
    logNameFilters_.push_back(std::move(filters));
  }
  prefilterLog_ = !logNameFilters_.empty();
}

bool CReportingBase::NameFiltersRefuse(StringView user, StringView domain, StringView computer) {
  if (!prefilterLog_) return false;
  for (const auto& filters : logNameFilters_) {
    bool refused = false;
    for (const CReportLayoutColumn* column : filters) {
      const bool isUser = column->ctrl->kind == kKindUserName;
      // A computer column is matched against the computer name, with the same domain as the user.
      if (NameColumnAnswer(*column, isUser ? user : computer, domain, prefilterCell_) == 0) {
        refused = true;
        break;
      }
    }
    // One section that does not refuse the event keeps it.
    if (!refused) return false;
  }
  return true;
}

bool CReportingBase::WriteListSection(const CReportingCtrl& section, std::int16_t mode,
                                      CReportEventList& events) {
  const CReportSectionLayout& layout = Layout(section, listColumns_);
  // Heading bit 1 only for a section of the present alone, otherwise 2.
  WriteSectionHeading(section.text, listColumns_, section, mode == kModePresent ? 1 : 2);
  const CReportLayoutColumn* module = layout.FirstOfKind(kKindModule);
  const CReportLayoutColumn* state = layout.FirstOfKind(kKindState);
  bool wrote = false;
  String cell;
  String stateText;
  for (CReportEvent& event : events.Views()) {
    line_.Clear();
    bool keep = true;
    for (const CReportLayoutColumn& column : layout.Columns()) {
      const CReportingCtrl& ctrl = *column.ctrl;
      const CReportColumnFilter& filter = column.filter;
      int slot = -1;
      // A skipped column still filters the event but writes no cell.
      bool written = !ctrl.skip;
      cell.clear();
      // The columns before this one kept the event: read the rest of its line if this one needs
      // it.
      if (!event.IsComplete() && !UsesLeadingFieldsOnly(ctrl.kind)) event.Complete();
      switch (ctrl.kind) {
        case kKindUserName: {
          const std::int8_t known = NameColumnAnswer(column, event.user, event.domain, cell);
          if (known == 0) {
            keep = false;
            break;
          }
          // Reached without a filter or with an accepted pair; the cell is built here, also when
          // the filter already built it.
          if (known < 0) UserNameCell(ctrl, event.user, event.domain, cell);
          break;
        }
        case kKindUserId:
          AppendUnsigned(cell, static_cast<std::uint32_t>(event.userId));
          keep = filter.Match(event.userId, cell);
          break;
        case kKindUserHostId:
          cell.assign(event.hostId);
          keep = filter.MatchText(cell);
          break;
        case kKindUserComputer: {
          const std::int8_t known = NameColumnAnswer(column, event.computer, event.domain, cell);
          if (known == 0) {
            keep = false;
            break;
          }
          if (known < 0) cell.assign(ShortName(event.computer, event.domain));
          break;
        }
        case kKindDateTime:
          // Date cells have no filter, so a skipped column needs no text.
          if (written) cell = CellDate(event.timestamp, column);
          break;
        case kKindAction:
          cell = ActionText(event.action, event.actor, event.messageCode);
          keep = filter.Match(event.action, cell);
          break;
        case kKindState:
          slot = CReportLine::kSlotState;
          break;
        case kKindBundle:
          cell.assign(event.bundle);
          keep = filter.MatchText(cell);
          break;
        case kKindModule:
          slot = CReportLine::kSlotModule;
          break;
        case kKindEventId:
          AppendUnsigned(cell, static_cast<std::uint32_t>(event.eventId));
          keep = filter.Match(event.eventId, cell);
          break;
        case kKindActionTime: {
          if (!written) break;
          const bool returned =
              ActionGroup(event.action) == kActionOut || event.action == kActionReturn;
          // A returned licence shows date2 when valid; otherwise date1 when valid, else the
          // event's timestamp.
          const DateTimeValue& when = returned && event.date2.IsValid() ? event.date2
                                      : event.date1.IsValid()           ? event.date1
                                                                        : event.timestamp;
          cell = CellDate(when, column);
          break;
        }
        case kKindExpireTime:
          if (written) cell = CellDate(event.date3, column);
          break;
        case kKindLogFrom:
          cell = LogSourceText(event.logSource);
          break;
        case kKindSingleLog:
          cell = SingleLogText(event.singleLog);
          keep = filter.Match(event.singleLog, cell);
          break;
        default:
          // Count kinds take their slot; any other kind writes nothing.
          slot = CountSlot(ctrl.kind);
          if (slot < 0) written = false;
          break;
      }
      // A refused column ends the walk; the columns after it are not looked at.
      if (!keep) break;
      if (!written) continue;
      if (slot >= 0) {
        // Slot cells stay empty here and are filled per module row or count below.
        line_.AddSlot(static_cast<CReportLine::Slot>(slot));
      } else {
        line_.AddCell(cell);
      }
    }
    if (!keep) continue;
    // The rows below need the whole event, also when every column used only the leading fields.
    event.Complete();

    // userId 0 puts " " into every slot.
    if (event.userId == 0) {
      // Not tied to a connection: no entries, no state, no counts.
      line_.SetAllValues(u" ");
      EmitLine();
      wrote = true;
      continue;
    }
    if (module != nullptr) {
      // Systems first, then modules: each entry that passes the module and state filters and the
      // counts gives one row; entry number 0 is skipped.
      for (int list = 0; list < 2; ++list) {
        const bool systems = list == 0;
        for (const CSMReport& entry : systems ? event.systems : event.modules) {
          if (entry.number == 0) continue;
          const String& name =
              systems ? CachedSystemName(entry.number) : CachedModuleName(entry.number);
          if (!module->filter.Match(entry.number, name)) continue;
          const std::int32_t failed = systems ? event.failedSystem : event.failedModule;
          // Only the failed system or module carries the failure text; the others read "OK".
          stateText = event.statusCode != 0 && entry.number == failed ? StateText(event.statusCode)
                                                                      : String(u"OK");
          if (state != nullptr && !state->filter.Match(event.statusCode, stateText)) continue;
          line_.Value(CReportLine::kSlotModule) = name;
          line_.Value(CReportLine::kSlotState) = stateText;
          // Counts refused by their filters drop this row only.
          if (!FillCounts(entry, false, layout)) continue;
          EmitLine();
          wrote = true;
        }
      }
    } else {
      stateText = StateText(event.statusCode);
      if (state != nullptr && !state->filter.Match(event.statusCode, stateText)) continue;
      line_.Value(CReportLine::kSlotState) = stateText;
      // The totals are approximate when the event has no pool.
      if (!FillCounts(GetEventTotals(event), !event.pool, layout)) continue;
      EmitLine();
      wrote = true;
    }
  }
  return wrote;
}

void CReportingBase::BuildSummaryTemplate(const CReportSectionLayout& layout) {
  // Only summary kinds take a slot, in column order; skipped columns and other kinds leave nothing
  // in the line.
  line_.Clear();
  for (const CReportLayoutColumn& column : layout.Columns()) {
    const int slot = SummarySlot(column.ctrl->kind);
    if (slot >= 0 && !column.ctrl->skip) line_.AddSlot(static_cast<CReportLine::Slot>(slot));
  }
}

bool CReportingBase::WriteSummaryFromLog(const CReportingCtrl& section) {
  const CReportSectionLayout& layout = Layout(section, SummaryColumnsOf(section));
  BuildSummaryTemplate(layout);
  const bool defaultBundle = section.kind == kKindDefaultBundleSummary;
  const CReportLayoutColumn* module = layout.FirstOfKind(kKindModule);
  const CReportLayoutColumn* dateColumn = layout.FirstOfKind(kKindDateTime);
  bool wrote = false;

  // Events in a row mostly share their bundle: the pattern runs only when the bundle changes.
  struct {
    const CReportLayoutColumn* column = nullptr;
    String text;
    bool keep = true;
  } bundleMemo;

  for (CReportEvent& event : events_.Views()) {
    event.Complete();
    // A bundle summary takes events with a bundle, the default-bundle summary those without;
    // server actions are never summed.
    if (event.bundle.empty() != defaultBundle || IsServerAction(event.action)) continue;
    const String singleLog(SingleLogText(event.singleLog));
    bool keep = true;
    for (const CReportLayoutColumn& column : layout.Columns()) {
      if (column.ctrl->kind == kKindBundle) {
        // The memo is keyed by column and bundle text: three events of one bundle run the filter
        // once.
        if (&column != bundleMemo.column || event.bundle != bundleMemo.text) {
          bundleMemo.column = &column;
          bundleMemo.text.assign(event.bundle);
          bundleMemo.keep = column.filter.MatchText(bundleMemo.text);
        }
        keep = bundleMemo.keep;
      } else if (column.ctrl->kind == kKindSingleLog) {
        keep = column.filter.Match(event.singleLog, singleLog);
      }
      if (!keep) break;
    }
    if (!keep) continue;
    // The first column of a kind gives the value of every column of that kind.
    line_.Value(CReportLine::kSlotBundle).assign(event.bundle);
    line_.Value(CReportLine::kSlotSingleLog) = singleLog;
    if (dateColumn != nullptr) {
      line_.Value(CReportLine::kSlotDateTime) = CellDate(event.timestamp, *dateColumn);
    }
    line_.Value(CReportLine::kSlotLogFrom) = String(LogSourceText(event.logSource));

    if (module != nullptr) {
      for (int list = 0; list < 2; ++list) {
        const bool systems = list == 0;
        for (const CSMReport& entry : systems ? event.systems : event.modules) {
          const String& name =
              systems ? CachedSystemName(entry.number) : CachedModuleName(entry.number);
          if (!module->filter.Match(entry.number, name)) continue;
          line_.Value(CReportLine::kSlotModule) = name;
          if (!FillCounts(entry, false, layout)) continue;
          EmitLine();
          wrote = true;
        }
      }
    } else if (FillCounts(GetEventTotals(event), !event.pool, layout)) {
      EmitLine();
      wrote = true;
    }
  }
  return wrote;
}

bool CReportingBase::WriteSummaryOfPresent(const CReportingCtrl& section) {
  const CReportSectionLayout& layout = Layout(section, SummaryColumnsOf(section));
  BuildSummaryTemplate(layout);
  const bool defaultBundle = section.kind == kKindDefaultBundleSummary;
  const CReportLayoutColumn* module = layout.FirstOfKind(kKindModule);
  const CReportLayoutColumn* dateColumn = layout.FirstOfKind(kKindDateTime);
  bool wrote = false;

  for (const CReportPacket& packet : packets_) {
    // Packet number 0 belongs to the default-bundle summary, every other number to the bundle
    // summary.
    if ((packet.number == 0) != defaultBundle) continue;
    bool keep = true;
    for (const CReportLayoutColumn& column : layout.Columns()) {
      if (column.ctrl->kind == kKindBundle && !column.filter.MatchText(packet.name)) {
        keep = false;
        break;
      }
    }
    if (!keep) continue;
    line_.Value(CReportLine::kSlotBundle) = packet.name;
    // A present row is dated at the report time and always shows "Yes" for the single log.
    line_.Value(CReportLine::kSlotSingleLog) = u"Yes";
    if (dateColumn != nullptr) {
      line_.Value(CReportLine::kSlotDateTime) = CellDate(reportTime_, *dateColumn);
    }
    line_.Value(CReportLine::kSlotLogFrom) = String(LogSourceText(serverRole_));

    if (module != nullptr) {
      for (int list = 0; list < 2; ++list) {
        const bool systems = list == 0;
        for (const CSMReport& entry : systems ? packet.systems : packet.modules) {
          const String& name =
              systems ? CachedSystemName(entry.number) : CachedModuleName(entry.number);
          if (!module->filter.Match(entry.number, name)) continue;
          line_.Value(CReportLine::kSlotModule) = name;
          if (!FillCounts(entry, false, layout)) continue;
          EmitLine();
          wrote = true;
        }
      }
    } else if (FillCounts(GetPacketTotals(packet), false, layout)) {
      EmitLine();
      wrote = true;
    }
  }
  return wrote;
}

}  // namespace zor
