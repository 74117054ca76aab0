// The engine's set-up, definition loading and collecting side.
#include "reporting/ReportingBase.h"

#include <algorithm>
#include <cerrno>
#include <span>

#include "foundation/BaseLineFile.h"
#include "foundation/Format.h"
#include "reporting/LogDateTime.h"
#include "reporting/ReportDateFormat.h"
#include "reporting/XmlDomReader.h"
#include "serverdata/LogActions.h"

namespace zor {
namespace {

constexpr const char16_t* kServerPlaceholders[] = {u"%ZOR_VERSION", u"%ZOR_LICENSESERIALNUMBER",
                                                   u"%ZOR_DONGLESERIALNUMBER",
                                                   u"%ZOR_LICENSEENDDATE"};

// Searches for each placeholder anywhere in the text and stops at the first hit. LoadDefinition
// uses a hit on a text section to set needsServerFacts_, which makes CollectPresent call
// FetchServerInfo.
bool HasServerPlaceholder(const String& text) {
  for (const char16_t* placeholder : kServerPlaceholders) {
    if (text.find(placeholder) != String::npos) return true;
  }
  return false;
}

// Only date-time columns are checked against CheckDateFormat; every other kind passes. An empty
// list passes too, because std::all_of is true on an empty range.
bool DateColumnsValid(const CReportingCtrlList& list) {
  return std::all_of(list.begin(), list.end(), [](const CReportingCtrl& ctrl) {
    return ctrl.kind != kKindDateTime || CheckDateFormat(ctrl.format);
  });
}

void TakeLower(std::int32_t& value, std::int32_t other) {
  if (other < value) value = other;
}

// Adds as unsigned so that overflow wraps modulo 2^32 instead of being undefined signed overflow.
// For example, 2147483647 + 1 gives -2147483648.
std::int32_t WrappingSum(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The first entry's counts, issued and borrow-issued lowered to the smallest of all entries.
CSMReport PoolTotals(std::span<const CSMReport> systems, std::span<const CSMReport> modules) {
  // Systems are visited before modules, so the first entry is the first system, or the first
  // module when there are no systems. Only issued and borrowIssued take the minimum. For example,
  // issued values 5, 3 and 4 give 3, while inUse comes from the first entry alone. With both spans
  // empty every count stays 0.
  CSMReport totals{0, 0, 0, 0, 0, 0, -1};
  bool first = true;
  for (const auto* list : {&systems, &modules}) {
    for (const CSMReport& entry : *list) {
      if (first) {
        totals.issued = entry.issued;
        totals.borrowIssued = entry.borrowIssued;
        totals.inUse = entry.inUse;
        totals.borrowed = entry.borrowed;
        first = false;
      } else {
        TakeLower(totals.issued, entry.issued);
        TakeLower(totals.borrowIssued, entry.borrowIssued);
      }
    }
  }
  return totals;
}

}  // namespace

// The locale's default date formats are taken once, at construction. The short-named primary file
// shares the primary folder, so one folder yields two day-file names per day.
CReportingBase::CReportingBase() : localeDates_(LocaleDateFormats()) {
  shortPrimaryLog_.UseShortName();
}

CReportingBase::~CReportingBase() = default;

void CReportingBase::SetLogDirectory(const String& path) {
  // Both primary day files are pointed at the same folder. Their day is set later, by ReadLogRange
  // or PlanDay.
  primaryLog_.SetDirectory(CFileName::kGivenText, path);
  shortPrimaryLog_.SetDirectory(CFileName::kGivenText, path);
}

void CReportingBase::SetStandbyLogDirectory(const String& path) {
  standbyLog_.SetDirectory(CFileName::kGivenText, path);
}

void CReportingBase::SetDriverContext(bool silent, void* messageDisplay, void* ownerWindow) {
  silent_ = silent;
  messageDisplay_ = messageDisplay;
  ownerWindow_ = ownerWindow;
}

String CReportingBase::NoEndDateText() {
  return String();
}

String CReportingBase::LocalTimeText() {
  return String();
}

String CReportingBase::StatusText(std::int32_t code) {
  const auto c = static_cast<std::uint32_t>(code);
  // The code is cast to unsigned, so a negative code prints as a large number. For example, 1219
  // gives "[QAV12.19]: Unknown".
  return Format(u"[QAV%02u.%02u]: %s", c / 100, c % 100, u"Unknown");
}

void CReportingBase::Message(std::int32_t id, std::int32_t code, const String& text1,
                             const String& text2) {
  // Every engine message passes through here, so a silent run drops all of them before they reach
  // the driver.
  if (!silent_) ReportMessage(id, code, text1, text2);
}

// ---------------------------------------------------------------------------------------------
// Definition

bool CReportingBase::LoadDefinition() {
  // Everything is emptied first, so a failed load leaves no sections, a section set of 0 and no
  // need for server facts.
  topList_.clear();
  listColumns_.clear();
  summaryColumns_.clear();
  defaultBundleColumns_.clear();
  layouts_.clear();
  needsServerFacts_ = false;
  sectionSet_ = 0;

  if (definitionFile_.IsEmpty()) {
    Message(kMsgNoDefinition, 0);
    return false;
  }
  const String path = definitionFile_.GetFullPath();
  if (!definitionFile_.Exists()) {
    Message(kMsgDefinitionMissing, 0, path);
    return false;
  }
  CXmlDomReader reader;
  reader.SetTargets(&topList_, &listColumns_, &summaryColumns_, &defaultBundleColumns_);
  // The reader's two known failures get their own messages. Any other non-zero status is reported
  // with the status as its code.
  const std::int32_t status = reader.Load(path);
  if (status == CXmlDomReader::kNotRegularFile) {
    Message(kMsgNotRegularFile, 0, path);
    return false;
  }
  if (status == CXmlDomReader::kLoadFailed) {
    Message(kMsgDefinitionNotRead, 0, path);
    return false;
  }
  if (status != 0) {
    Message(kMsgXmlReader, status, u"XML Reader DOMDocument 4.0");
    return false;
  }

  outputFile_ = reader.outputFile;
  separator_ = reader.separator;
  sortByOrigin_ = reader.sortOrigin;
  dateFormat_ = reader.dateFormat;
  timeFormat_ = reader.timeFormat;
  // The date and time formats are joined with a space only when both are non-empty. For example,
  // "dd.MM.yyyy" and "HH:mm" give "dd.MM.yyyy HH:mm", and a lone time format stays as it is.
  String joined = dateFormat_;
  if (!dateFormat_.empty() && !timeFormat_.empty()) joined += u' ';
  joined += timeFormat_;
  defaultFormat_ = ToWide(joined);

  if (!CheckDateFormat(dateFormat_) || !CheckDateFormat(timeFormat_) ||
      !DateColumnsValid(topList_) || !DateColumnsValid(listColumns_) ||
      !DateColumnsValid(summaryColumns_) || !DateColumnsValid(defaultBundleColumns_)) {
    Message(kMsgBadDateFormat, 0, path);
    return false;
  }

  // The section bits are a set: two log lists are still a log list. A section of both kinds
  // (mode 3) counts as one of the present state: it never makes the run read the log, though it
  // shows the log's events when another section has them read.
  for (const CReportingCtrl& ctrl : topList_) {
    std::int32_t logBit = 0;
    std::int32_t presentBit = 0;
    switch (ctrl.kind) {
      case kKindList:
        logBit = kListFromLog;
        presentBit = kListOfPresent;
        break;
      case kKindSummary:
        logBit = kSummaryFromLog;
        presentBit = kSummaryOfPresent;
        break;
      case kKindDefaultBundleSummary:
        logBit = kDefaultSummaryFromLog;
        presentBit = kDefaultSummaryOfPresent;
        break;
      case kKindText:
        // Text sections add no section bit. They only decide whether the head needs server facts.
        if (HasServerPlaceholder(ctrl.text)) needsServerFacts_ = true;
        continue;
      default:
        continue;
    }
    // The present bit is tested first, so a section of both kinds takes only the present bit and
    // never causes the log to be read.
    if ((ctrl.number & kModePresent) != 0) {
      sectionSet_ |= presentBit;
      needsServerFacts_ = true;
    } else {
      sectionSet_ |= logBit;
    }
  }
  return true;
}

bool CReportingBase::SummaryWritesLogRows() const {
  // This is true for a summary whose mode has the log bit, which includes a summary of both kinds.
  return std::any_of(topList_.begin(), topList_.end(), [](const CReportingCtrl& ctrl) {
    return (ctrl.kind == kKindSummary || ctrl.kind == kKindDefaultBundleSummary) &&
           (ctrl.number & kModeLog) != 0;
  });
}

// ---------------------------------------------------------------------------------------------
// Collecting

bool CReportingBase::PassRecordOver(const CReportRecord& record) {
  // A record without a user or valid time counts as done, since AddRecord would drop it. A record
  // the filters keep returns false. A refused one is left out, so it still marks that something
  // came.
  if (record.user.empty() || !record.timestamp.IsValid()) return true;
  if (!NameFiltersRefuse(record.user, record.domain, record.computer)) return false;
  LeaveOut(record.action);
  return true;
}

bool CReportingBase::AddRecord(const CReportRecord& record, std::int32_t logSource) {
  // The user and time are checked here first, so such a record returns false instead of the true
  // that PassRecordOver would give. Filtering comes before FillNext, so a left-out record never
  // fills the next slot.
  if (record.user.empty() || !record.timestamp.IsValid()) return false;
  if (PassRecordOver(record)) return true;
  events_.FillNext(record, logSource);
  PlaceEvent();
  return true;
}

void CReportingBase::NoteArrival(std::int32_t action) {
  // A start of the server counts behind the first event.
  if (IsServerStart(action) && (!events_.empty() || leftOutSinceClear_)) {
    startSeen_ = true;
  }
}

void CReportingBase::PlaceEvent() {
  // The arrival is noted before PlaceNext, because PlaceNext takes the start-seen mark as it
  // stands for the new event.
  NoteArrival(events_.NextAction());
  events_.PlaceNext(sortByOrigin_, startSeen_);
}

void CReportingBase::LeaveOut(std::int32_t action) {
  NoteArrival(action);
  // The first event after the list was emptied is always placed, so the list would not be
  // empty now.
  leftOutSinceClear_ = true;
}

void CReportingBase::ClearEvents() {
  events_.Clear();
  // Only the left-out flag is reset along with the list; startSeen_ stays as it is.
  leftOutSinceClear_ = false;
}

void CReportingBase::ClearPackets() {
  packets_.clear();
}

std::int32_t CReportingBase::CollectPresent() {
  std::int32_t first = 0;
  // Every collector the sections need still runs after an earlier one fails, and only the first
  // non-zero status is returned. For example, statuses 0, 12 and 5 give 12.
  auto keep = [&first](std::int32_t status) {
    if (first == 0) first = status;
  };
  if ((sectionSet_ & (kSummaryOfPresent | kDefaultSummaryOfPresent)) != 0) {
    keep(CollectAllPackets());
  }
  if ((sectionSet_ & kListOfPresent) != 0) keep(CollectCurrentUsers());
  if (needsServerFacts_) keep(FetchServerInfo());
  return first;
}

// A folder takes part once it was set; the day files' names alone do not count, as reading
// names them.
bool CReportingBase::PrimaryTakesPart() const {
  return !primaryLog_.GetDirectory().empty();
}

bool CReportingBase::StandbyTakesPart() const {
  return !standbyLog_.GetDirectory().empty();
}

std::int32_t CReportingBase::ReadLogRange(const DateTimeValue& from, const DateTimeValue& to) {
  const bool primary = PrimaryTakesPart();
  const bool standby = StandbyTakesPart();
  // With no folder set, nothing is touched and 1 is returned.
  if (!primary && !standby) return kNothingRead;
  const std::uint32_t first = CReportingFile::DayNumber(from);
  const std::uint32_t last = CReportingFile::DayNumber(to);
  // The files are set to the first day before the range is checked, so they point at that day even
  // when the range is invalid.
  if (primary) {
    primaryLog_.SetDay(first);
    shortPrimaryLog_.SetDay(first);
  }
  if (standby) standbyLog_.SetDay(first);
  if (!from.IsValid() || !to.IsValid() || last < first) return kNothingRead;

  // The files the loop below reads, in its order, are read ahead in a second thread.
  {
    std::vector<String> plan;
    DateTimeValue start = from;
    std::uint32_t next = first;
    // This loop steps through the days exactly as the read loop below does, so the plan lists the
    // files in the order ReadLogFile asks the prefetch for them.
    do {
      PlanDay((primary ? 1u : 0u) | (standby ? 2u : 0u), next, plan);
      start = StartOfDay(start);
      next = primaryLog_.NextDay(start);
    } while (start.IsValid() && next <= last);
    prefetch_.Start(std::move(plan));
  }
  // PlanDay left the files set to the last planned day, so they are set back to the first day
  // before reading.
  if (primary) {
    primaryLog_.SetDay(first);
    shortPrimaryLog_.SetDay(first);
  }
  if (standby) standbyLog_.SetDay(first);

  // One file read to its end is enough for status 0. Every other failed file is counted and its
  // day recorded once in MissingDays.
  bool anyRead = false;
  DateTimeValue windowStart = from;
  std::uint32_t day = first;
  do {
    const bool shortExists = primary && shortPrimaryLog_.Found();
    const bool longExists = primary && primaryLog_.Found();
    const bool standbyExists = standby && standbyLog_.Found();
    auto read = [&](bool exists, CReportingFile& file, std::int32_t logSource) {
      if (!exists) return;
      if (ReadLogFile(file.GetFullPath(), windowStart, to, logSource) == 0) {
        anyRead = true;
      } else {
        ++unreadFiles_;
        NoteMissingDay(day);
      }
    };
    // The order is short primary, long primary, then standby, the same order PlanDay uses for the
    // prefetch.
    read(shortExists, shortPrimaryLog_, 1);
    read(longExists, primaryLog_, 1);
    read(standbyExists, standbyLog_, 2);
    windowStart = StartOfDay(windowStart);
    day = primaryLog_.NextDay(windowStart);
    if (primary) shortPrimaryLog_.SetDay(day);
    if (standby) standbyLog_.SetDay(day);
  } while (windowStart.IsValid() && day <= last);
  // The prefetch is only started and stopped on this path; the early returns above never start it.
  prefetch_.Stop();
  return anyRead ? 0 : kNothingRead;
}

void CReportingBase::PlanDay(unsigned selection, std::uint32_t day, std::vector<String>& plan) {
  if ((selection & 1) != 0) {
    shortPrimaryLog_.SetDay(day);
    primaryLog_.SetDay(day);
    if (shortPrimaryLog_.Found()) plan.push_back(shortPrimaryLog_.GetFullPath());
    if (primaryLog_.Found()) plan.push_back(primaryLog_.GetFullPath());
  }
  if ((selection & 2) != 0) {
    standbyLog_.SetDay(day);
    if (standbyLog_.Found()) plan.push_back(standbyLog_.GetFullPath());
  }
}

std::int32_t CReportingBase::ReadLogDay(unsigned selection, const DateTimeValue& from,
                                        const DateTimeValue& to, bool& found) {
  // The status returned is that of the last file read, so a later success hides an earlier
  // failure. found is true when any file exists, even if none could be read. Unlike ReadLogRange,
  // no missing day is noted here.
  found = false;
  const bool primary = (selection & 1) != 0;
  const bool standby = (selection & 2) != 0;
  const bool shortExists = primary && shortPrimaryLog_.Found();
  const bool longExists = primary && primaryLog_.Found();
  const bool standbyExists = standby && standbyLog_.Found();
  found = shortExists || longExists || standbyExists;
  std::int32_t status = 0;
  auto read = [&](bool exists, CReportingFile& file, std::int32_t logSource) {
    if (!exists) return;
    status = ReadLogFile(file.GetFullPath(), from, to, logSource);
    if (status != 0) ++unreadFiles_;
  };
  read(shortExists, shortPrimaryLog_, 1);
  read(longExists, primaryLog_, 1);
  read(standbyExists, standbyLog_, 2);
  return status;
}

std::int32_t CReportingBase::ReadLogFile(const String& path, const DateTimeValue& from,
                                         const DateTimeValue& to, std::int32_t logSource) {
  // A file read ahead by the prefetch comes from it; any other is read here.
  int opened = 0;
  // A path the prefetch holds is read from its buffer and its failure; any other path goes through
  // logReader_.
  const bool ahead = prefetch_.Take(path, opened);
  if (!ahead) opened = logReader_.Open(path);
  if (opened != 0) {
    // A FIFO, device or folder in a day log's place is said, not waited for; any other file
    // that is there but cannot be opened is named with the reason.
    if (opened == kNotRegularFile || opened == EISDIR) {
      Message(kMsgNotRegularFile, 0, path);
    } else {
      Message(kMsgLogNotOpened, opened, path);
    }
    return kLogFileNotOpened;
  }
  // When only lists read the log, most events are never written: the fields behind the action
  // are read when an event is. A summary needs them all.
  const bool onlyLists = !SummaryWritesLogRows();
  // Times a second or more inside the window are in it, however the difference is rounded.
  constexpr double kSecond = 1.0 / 86400.0;
  // A time a full second or more inside both bounds is accepted from the day numbers alone.
  // Otherwise the exact second differences decide, with both bounds inclusive. For example, t
  // equal to from fails the first test but passes the second, with 0 seconds.
  const double fromDays = LinearDays(from);
  const double toDays = LinearDays(to);
  auto inWindow = [&](const DateTimeValue& t) {
    const double days = LinearDays(t);
    if (days - fromDays >= kSecond && toDays - days >= kSecond) return true;
    return DifferenceInSeconds(t, from) >= 0 && DifferenceInSeconds(to, t) >= 0;
  };
  // The read-ahead's TAB positions are only valid for ParseLineHead if their count matches the
  // record's leading fields.
  static_assert(CReportLogPrefetch::kLeadingTabs == CReportRecord::kLeadingFields);
  StringView line;
  StringView rest;
  const std::uint32_t* tabs = nullptr;
  // A tabCount of -1 means no TAB positions were handed over, so ParseLineHead finds them itself.
  int tabCount = -1;
  CReportRecord::LeadingTexts texts;
  while (ahead ? prefetch_.ReadLine(line, tabs, tabCount) : logReader_.ReadLine(line)) {
    bool refused = false;
    if (onlyLists) {
      // The read-ahead found the TABs with the line.
      if (tabCount >= 0
              ? !record_.ParseLineHead(line, std::span(tabs, static_cast<std::size_t>(tabCount)),
                                       rest, texts)
              : !record_.ParseLineHead(line, rest, texts)) {
        continue;
      }
      if (texts.user.empty()) continue;  // the collector would drop it
      refused = NameFiltersRefuse(texts.user, texts.domain, texts.computer);
      // Once an event came, a left-out one that does not start the server changes nothing,
      // whatever its time.
      if (refused && !IsServerStart(record_.action) && (leftOutSinceClear_ || !events_.empty())) {
        continue;
      }
      record_.ReadLeadingNumbers(texts);
    } else {
      if (!record_.ParseLine(line, CReportRecord::kFieldCount)) continue;
      texts = record_.Texts();
    }
    const DateTimeValue& t = record_.timestamp;
    // These checks also apply to refused records, so a refused record outside the window is not
    // left out.
    if (!t.IsValid() || texts.user.empty() || !inWindow(t)) continue;  // or the collector would
    if (refused) {
      LeaveOut(record_.action);
      continue;
    }
    if (onlyLists) {
      // Only the head is filled; the rest of the line is kept for the event to be completed when
      // it is written.
      events_.FillNextHead(record_, texts, rest, logSource);
    } else {
      events_.FillNext(record_, logSource);
    }
    PlaceEvent();
  }
  // A failed read or an overlong line is no end of the file: the events before it stay, and the
  // file counts as not read.
  const int failure = ahead ? prefetch_.Failure() : logReader_.Failure();
  if (!ahead) logReader_.Close();
  if (failure == kLineTooLong) {
    // The message carries the line limit as text, and its message id doubles as the returned
    // status.
    Message(kMsgLogLineTooLong, 0, path, Format(u"%u", kMaxLineUnits));
    return kMsgLogLineTooLong;
  }
  if (failure != 0) {
    Message(kMsgLogReadFailed, failure, path);
    return kMsgLogReadFailed;
  }
  return 0;
}

CSMReport CReportingBase::GetEventTotals(const CReportUser& event) {
  return EventTotals(event.pool, event.systems, event.modules);
}

CSMReport CReportingBase::GetEventTotals(const CReportEvent& event) {
  return EventTotals(event.pool, event.systems, event.modules);
}

CSMReport CReportingBase::EventTotals(bool pool, std::span<const CSMReport> systems,
                                      std::span<const CSMReport> modules) {
  // A non-pool event takes the counts of its first system only and ignores modules. With no
  // systems, every count is 0.
  if (pool) return PoolTotals(systems, modules);
  CSMReport totals{0, 0, 0, 0, 0, 0, -1};
  if (!systems.empty()) {
    const CSMReport& s = systems.front();
    totals.issued = s.issued;
    totals.borrowIssued = s.borrowIssued;
    totals.inUse = s.inUse;
    totals.borrowed = s.borrowed;
  }
  return totals;
}

CSMReport CReportingBase::GetPacketTotals(const CReportPacket& packet) {
  // A non-pool packet sums its systems with wrap-around and ignores modules. For example, systems
  // issued 3 and 4 give 7.
  if (packet.pool) return PoolTotals(packet.systems, packet.modules);
  CSMReport totals{0, 0, 0, 0, 0, 0, -1};
  for (const CSMReport& entry : packet.systems) {
    totals.issued = WrappingSum(totals.issued, entry.issued);
    totals.borrowIssued = WrappingSum(totals.borrowIssued, entry.borrowIssued);
    totals.inUse = WrappingSum(totals.inUse, entry.inUse);
    totals.borrowed = WrappingSum(totals.borrowed, entry.borrowed);
  }
  return totals;
}

}  // namespace zor
