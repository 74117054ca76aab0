// The report engine: loads a report definition, collects events from report logs (or from the
// server, through the driver) and the server's present state, and writes the report file. The
// engine is abstract: everything that comes from a server, the language resource or the user
// interface is asked of the driver through the virtual operations below.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/FileName.h"
#include "foundation/StatusCodes.h"
#include "foundation/String.h"
#include "reporting/ReportDateFormat.h"
#include "reporting/ReportEvent.h"
#include "reporting/ReportEventList.h"
#include "reporting/ReportLine.h"
#include "reporting/ReportLogPrefetch.h"
#include "reporting/ReportLogReader.h"
#include "reporting/ReportPacket.h"
#include "reporting/ReportSectionLayout.h"
#include "reporting/ReportUser.h"
#include "reporting/ReportWriter.h"
#include "reporting/ReportingCtrl.h"
#include "reporting/ReportingFile.h"
#include "server/MessageIds.h"
#include "serverdata/ReportRecord.h"

namespace zor {

// What the driver learnt about the server for the report head.
struct ReportServerFacts {
  String licenseSerialNumber;
  String dongleSerialNumber;
  DateTimeValue licenseEndDate;  // invalid when the license does not end
  String version;
  bool fetched = false;  // the end date could be asked
};

class CReportingBase {
 public:
  // Statuses of the log reading.
  static constexpr std::int32_t kNothingRead = 1;
  static constexpr std::int32_t kLogFileNotOpened = 1219;

  // Passes of the top list: log sections, present-state sections, head lines.
  static constexpr unsigned kPassLog = 1;
  static constexpr unsigned kPassPresent = 2;
  static constexpr unsigned kPassHead = 4;
  static constexpr unsigned kPassAll = 7;

  // Section set: one bit per section kind and source.
  static constexpr std::int32_t kListFromLog = 1;
  static constexpr std::int32_t kListOfPresent = 2;
  static constexpr std::int32_t kSummaryFromLog = 4;
  static constexpr std::int32_t kSummaryOfPresent = 8;
  static constexpr std::int32_t kDefaultSummaryFromLog = 16;
  static constexpr std::int32_t kDefaultSummaryOfPresent = 32;
  static constexpr std::int32_t kAnyFromLog =
      kListFromLog | kSummaryFromLog | kDefaultSummaryFromLog;

  CReportingBase();
  virtual ~CReportingBase();
  CReportingBase(const CReportingBase&) = delete;
  CReportingBase& operator=(const CReportingBase&) = delete;

  // --- Set-up by the driver's users, before CreateReport ---
  void SetDefinitionFile(const String& path) { definitionFile_.SetPath(path); }
  const CFileName& DefinitionFile() const { return definitionFile_; }
  // The primary log folder (both primary day files) and the standby log folder. A folder that
  // is never set is not read.
  void SetLogDirectory(const String& path);
  void SetStandbyLogDirectory(const String& path);
  void SetDriverContext(bool silent, void* messageDisplay, void* ownerWindow);
  // Report times shown in UTC (the default) or in local time.
  void SetUtc(bool utc) { utc_ = utc; }
  bool IsUtc() const { return utc_; }
  bool IsSilent() const { return silent_; }
  void* MessageDisplay() const { return messageDisplay_; }
  void* OwnerWindow() const { return ownerWindow_; }

  // The report run for the range (UTC). False when the definition could not be loaded, the
  // report file could not be made or written, or the log could not be read.
  bool CreateReport(const DateTimeValue& from, const DateTimeValue& to, bool fromFiles);

  // --- Collecting ---
  // Turns a record into an event and places it (false for a record without user or time).
  bool AddRecord(const CReportRecord& record, std::int32_t logSource);
  // For a record of which only the leading fields are read: true when it is done with, either
  // left out by the name filters or dropped for want of a user or time (AddRecord would not take
  // it); false when the rest of its line is needed to add it.
  bool PassRecordOver(const CReportRecord& record);
  void ClearEvents();
  void ClearPackets();
  // Every day file of the range from every set folder. 0 when a file was read, else 1.
  std::int32_t ReadLogRange(const DateTimeValue& from, const DateTimeValue& to);
  // The files of the day the day files are set to; bit 0 of `selection` the primary logs, bit
  // 1 the standby log. The status of the last file read, 0 when none exists.
  std::int32_t ReadLogDay(unsigned selection, const DateTimeValue& from, const DateTimeValue& to,
                          bool& found);
  // Appends the day files of `day` that exist to `plan`, in the order ReadLogDay reads them;
  // the files are left set to that day.
  void PlanDay(unsigned selection, std::uint32_t day, std::vector<String>& plan);
  // The records of one file whose time lies in [from, to]. 0; 1219 when it cannot be opened (with
  // message 430 when it is no regular file); 431 or 432, with their message, when it could not be
  // read to its end (the records before the failure are kept).
  std::int32_t ReadLogFile(const String& path, const DateTimeValue& from, const DateTimeValue& to,
                           std::int32_t logSource);
  // The counts of an event or packet reduced to one line (changing stays -1).
  static CSMReport GetEventTotals(const CReportUser& event);
  static CSMReport GetEventTotals(const CReportEvent& event);
  static CSMReport GetPacketTotals(const CReportPacket& packet);

  // Events read from day files for lists only may hold just their leading fields until they
  // are written (CReportEvent::Complete).
  const CReportEventList& Events() const { return events_; }
  const std::vector<CReportPacket>& Packets() const { return packets_; }
  bool StartSeen() const { return startSeen_; }
  // Day numbers of the period, ascending, whose log the report misses: a day the server did not
  // deliver, or with a day file that is there but could not be read.
  const std::vector<std::uint32_t>& MissingDays() const { return missingDays_; }

  // --- The loaded definition ---
  // Empties and loads the definition, reporting failures (unless silent). Done by CreateReport.
  bool LoadDefinition();
  const CReportingCtrlList& TopList() const { return topList_; }
  const CReportingCtrlList& ListColumns() const { return listColumns_; }
  const CReportingCtrlList& SummaryColumns() const { return summaryColumns_; }
  const CReportingCtrlList& DefaultBundleSummaryColumns() const { return defaultBundleColumns_; }
  std::int32_t SectionSet() const { return sectionSet_; }
  bool NeedsServerFacts() const { return needsServerFacts_; }
  const CFileName& OutputFile() const { return outputFile_; }
  char16_t Separator() const { return separator_; }
  bool SortByOrigin() const { return sortByOrigin_; }
  const String& DateFormat() const { return dateFormat_; }
  const String& TimeFormat() const { return timeFormat_; }
  const DateTimeValue& ReportTime() const { return reportTime_; }
  const ReportServerFacts& ServerFacts() const { return serverFacts_; }

  // --- Texts of cells and head lines under this run's settings ---
  // "-" for an invalid date; else the date (in local time unless UTC) with the column's format,
  // or the definition's date and time formats, or the default date text.
  String FormatDateCell(const DateTimeValue& date, StringView format) const;
  String ActionText(std::int32_t action, StringView actor, std::int32_t messageCode);
  // "OK", or "FAILURE " and the message text of the code.
  String StateText(std::int32_t statusCode);
  // The server's text of a status code, "[QAVcc.nn]: text".
  String MessageText(std::int32_t code) { return StatusText(code); }
  String ReplaceHeadPlaceholders(StringView text);
  // Fills the date placeholders of the report file's path and splits it again.
  void ReplaceFileNamePlaceholders(const DateTimeValue& from, const DateTimeValue& to);

 protected:
  // Empties the event list and feeds every record of the range to AddRecord: from the day logs
  // (ReadLogRange) when fromFiles, else from the server's report stream. 0 when records could
  // be read.
  virtual std::int32_t CollectUsage(const DateTimeValue& from, const DateTimeValue& to,
                                    bool fromFiles) = 0;
  // Empties the packet list and fills it (AppendPacket) with the server's packets that hold
  // items, in table order.
  virtual std::int32_t CollectAllPackets() = 0;
  // Appends (AppendEvent) one event per connection that holds licenses.
  virtual std::int32_t CollectCurrentUsers() = 0;
  // Fills the server facts (ServerFactsToFill); sets `fetched` when the end date was had.
  virtual std::int32_t FetchServerInfo() = 0;
  // Shows or logs a message of the language resource. Never called while silent.
  virtual void ReportMessage(std::int32_t messageId, std::int32_t code, const String& text1,
                             const String& text2) = 0;
  virtual String SystemName(std::int32_t number) = 0;
  virtual String ModuleName(std::int32_t number) = 0;
  // The text for a license end date that is invalid.
  virtual String NoEndDateText();
  // The zone text of a report in local time.
  virtual String LocalTimeText();
  // The server's text of a status code for reports: "[QAV%02d.%02d]: " and the code's text, or
  // "Unknown" in its place when there is none. The engine knows no texts: "Unknown" always.
  virtual String StatusText(std::int32_t code);
  // True when the run cannot be finished (its server was lost and given up): the report is
  // dropped without a message, an earlier one stays, and the caller tells the user.
  virtual bool RunAbandoned() const { return false; }

  // For the driver's collect operations.
  void AppendEvent(CReportUser&& event) { events_.Append(std::move(event)); }
  void AppendPacket(CReportPacket&& packet) { packets_.push_back(std::move(packet)); }
  ReportServerFacts& ServerFactsToFill() { return serverFacts_; }
  void SetServerRole(std::uint16_t role) { serverRole_ = role; }
  void SetServerState(std::int32_t state) { serverState_ = state; }
  std::uint16_t ServerRole() const { return serverRole_; }
  // Normally from the definition.
  void SetSortByOrigin(bool on) { sortByOrigin_ = on; }

 private:
  bool RunReport(const DateTimeValue& from, const DateTimeValue& to, bool fromFiles);
  void Message(std::int32_t id, std::int32_t code, const String& text1 = String(),
               const String& text2 = String());
  std::int32_t CollectPresent();
  std::int32_t WritePerDay(const DateTimeValue& from, const DateTimeValue& to, bool fromFiles);
  // Whether a summary writes rows from the log's events when they are read (mode 1 or 3; a
  // summary of both kinds does so when another section has the log read).
  bool SummaryWritesLogRows() const;
  bool PrimaryTakesPart() const;
  static CSMReport EventTotals(bool pool, std::span<const CSMReport> systems,
                               std::span<const CSMReport> modules);
  bool StandbyTakesPart() const;

  bool WriteTopList(unsigned pass);
  const CReportingCtrl* WriteSectionHeading(const String& heading,
                                            const CReportingCtrlList& columns,
                                            const CReportingCtrl& section, std::uint16_t bit);
  bool WriteListSection(const CReportingCtrl& section, std::int16_t mode, CReportEventList& events);
  void UserNameCell(const CReportingCtrl& ctrl, StringView user, StringView domain,
                    String& cell) const;
  // A user name or computer column's filter on the cell made of the name and the domain: 0 when
  // it refuses it, -1 when there is no filter or it keeps it (`cell` is then not made for sure).
  std::int8_t NameColumnAnswer(const CReportLayoutColumn& column, StringView name,
                               StringView domain, String& cell) const;
  // When only list sections read the log and each of them filters by user name or computer,
  // an event that all of them refuse is never written; its only mark on the report is that it
  // came (the start of the server is looked for behind the first event). Such events are left
  // out when the log is read.
  void PrepareLogPrefilter();
  bool NameFiltersRefuse(StringView user, StringView domain, StringView computer);
  bool WriteSummaryFromLog(const CReportingCtrl& section);
  bool WriteSummaryOfPresent(const CReportingCtrl& section);
  void BuildSummaryTemplate(const CReportSectionLayout& layout);
  bool FillCounts(const CSMReport& totals, bool approximate, const CReportSectionLayout& layout);
  const CReportSectionLayout& Layout(const CReportingCtrl& section,
                                     const CReportingCtrlList& columns);
  const CReportingCtrlList& SummaryColumnsOf(const CReportingCtrl& section) const;
  String CellDate(const DateTimeValue& date, const CReportLayoutColumn& column) const;
  const String& CachedSystemName(std::int32_t number);
  const String& CachedModuleName(std::int32_t number);
  void EmitLine();
  String RangeText(const DateTimeValue& value) const;

  // Definition and settings.
  CFileName definitionFile_;
  CFileName outputFile_;
  char16_t separator_ = u'\t';
  bool sortByOrigin_ = false;
  String dateFormat_;
  String timeFormat_;
  std::wstring defaultFormat_;  // date and time formats joined, for cells without a format
  DefaultDateFormats localeDates_;
  DateTimeValue reportTime_;
  CReportingCtrlList topList_;
  CReportingCtrlList listColumns_;
  CReportingCtrlList summaryColumns_;
  CReportingCtrlList defaultBundleColumns_;
  bool needsServerFacts_ = false;
  std::int32_t sectionSet_ = 0;

  // Collected material.
  CReportEventList events_;
  // Present users kept apart from the log's events when one report shows both at once.
  CReportEventList presentEvents_;
  bool presentKeptApart_ = false;
  std::vector<CReportPacket> packets_;
  CReportingFile primaryLog_{false};
  CReportingFile shortPrimaryLog_{false};
  CReportingFile standbyLog_{true};
  ReportServerFacts serverFacts_;
  bool utc_ = true;
  void* messageDisplay_ = nullptr;
  void* ownerWindow_ = nullptr;
  bool silent_ = false;
  std::uint16_t serverRole_ = 0;
  std::uint16_t headingsWritten_ = 0;
  std::int32_t serverState_ = 0;
  bool startSeen_ = false;
  bool prefilterLog_ = false;
  std::vector<std::vector<const CReportLayoutColumn*>> logNameFilters_;  // per log list section
  String prefilterCell_;
  bool leftOutSinceClear_ = false;  // an event was left out since the event list was emptied
  std::vector<std::uint32_t> missingDays_;
  std::uint32_t unreadFiles_ = 0;  // day files that were there but not read to their end
  void NoteMissingDay(std::uint32_t day) {
    if (missingDays_.empty() || missingDays_.back() != day) missingDays_.push_back(day);
  }

  // Working state of a run.
  CReportLogReader logReader_;
  CReportLogPrefetch prefetch_;
  // The new event in the list's next slot: its start-seen mark, then its place.
  void PlaceEvent();
  void NoteArrival(std::int32_t action);
  // An event that no section writes: it only counts as come.
  void LeaveOut(std::int32_t action);

  CReportRecord record_;
  CReportWriter writer_;
  CReportLine line_;
  String rendered_;
  std::map<const CReportingCtrl*, std::unique_ptr<CReportSectionLayout>> layouts_;
  std::unordered_map<std::int32_t, String> systemNames_;
  std::unordered_map<std::int32_t, String> moduleNames_;
  String creatorName_;
  bool creatorNameKnown_ = false;
};

}  // namespace zor
