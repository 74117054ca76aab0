// One line of a server's report log, parsed, and the entries of its system and module lists.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"

namespace zor {

// One system or module entry of a report line. The line writes the values in the order number,
// issued, inUse, borrowIssued, borrowed, value5, changing.
struct CSMReport {
  std::int32_t number = 0;
  std::int32_t issued = 0;
  std::int32_t borrowIssued = 0;
  std::int32_t inUse = 0;
  std::int32_t borrowed = 0;
  std::int32_t value5 = -1;
  std::int32_t changing = -1;  // -1: unknown

  bool operator==(const CSMReport&) const = default;
};

// A report log line: TAB-separated fields, the first one "#" and the event number. It comes as
// an 8-bit line whose text fields are hex-coded UTF-16, or as UTF-16 text. Every parse starts
// from the defaults, so one record can be reused line after line.
class CReportRecord {
 public:
  // Fields 15 and later are never read.
  static constexpr int kFieldCount = 15;
  // The fields up to the action: who did what when. ParseLineHead reads them fastest.
  static constexpr int kLeadingFields = 9;

  std::int32_t eventId = 0;
  DateTimeValue timestamp;  // UTC; invalid when the line has no readable date and time
  String user;
  String domain;
  String computer;
  std::int32_t userId = 0;
  String userHostId;
  std::int32_t action = 0;
  String status;
  bool flag10 = false;  // the licenses belong to a pool
  std::int32_t number10 = -1;
  String bundle;
  String itemList0;  // system entries
  String itemList1;  // module entries
  String dateGroup;  // single-log mark / action time / action time / expiry time

  // Back to the defaults (keeps the strings' storage for the next line).
  void Reset();

  // Parses an 8-bit line that ends at its first NUL; the TABs of the line are overwritten with
  // NULs. False, with the record reset, when the line does not begin with "#".
  bool ParseAnsiLine(char* line);
  // The same without touching the text; the line ends at its first NUL or at the end of the view.
  bool ParseAnsiLine(std::string_view line);

  // Parses a UTF-16 line, reading at most `maxFields` fields. An empty field keeps its place, as
  // in the 8-bit form. False, with the record reset, when the line does not begin with "#".
  bool ParseLine(StringView line, int maxFields = kFieldCount);
  // ParseLine in two steps, for readers that need only the leading fields of most lines: the
  // first `headFields` fields (at most kFieldCount), with `rest` the text of the others (a view
  // into `line`, empty when the line has no more) ...
  bool ParseLineHead(StringView line, int headFields, StringView& rest);
  // The leading fields but the action as views into the line, the texts as ParseLine would
  // store them.
  struct LeadingTexts {
    StringView eventId;
    StringView date;
    StringView time;
    StringView user;
    StringView domain;
    StringView computer;
    StringView userId;
    StringView userHostId;
  };
  // The first step for a reader that passes most lines over on their texts: of the
  // kLeadingFields fields only `action` is read, the others are given in `texts`, and nothing
  // else of the record is touched. ReadLeadingNumbers reads `eventId`, `timestamp` and `userId`
  // when the line is taken.
  bool ParseLineHead(StringView line, StringView& rest, LeadingTexts& texts);
  void ReadLeadingNumbers(const LeadingTexts& texts);
  // The record's own leading texts (the numbers' texts stay empty: they are read already).
  LeadingTexts Texts() const {
    LeadingTexts texts;
    texts.user = user;
    texts.domain = domain;
    texts.computer = computer;
    texts.userHostId = userHostId;
    return texts;
  }
  // ... and, when needed, that text as fields `firstField` and later: every field from
  // `firstField` on gets the value ParseLine gives it, the others are left as they are. The
  // date and time (fields 1 and 2) are read only in the first step.
  void ParseLineRest(StringView rest, int firstField, int maxFields = kFieldCount);

  // The outcome code at the start of `status`: 0 for success, else a server status code.
  std::int32_t GetStatusCode() const;
  // The number of the system (item list 0) or module (item list 1) entry the status refers to,
  // from the marker "!0/" or "!1/"; -1 when there is none.
  std::int32_t GetReference0() const;
  std::int32_t GetReference1() const;
  // The actor of the status (the part after the first ";"); `messageCode` gets the message code
  // of the status, 0 when there is none.
  String GetActor(std::int32_t& messageCode) const;

  // Append the entries of `itemList0` / `itemList1` to `list`, in the order of the text.
  void GetItemList0(std::vector<CSMReport>& list) const;
  void GetItemList1(std::vector<CSMReport>& list) const;

  // Takes `dateGroup` apart: `n` the single-log mark, `d1` and `d2` the action times, `d3` the
  // expiry time. `n` becomes 0 and `d1`, `d2` invalid first; `d3` is set only when the group
  // has it.
  void GetDateGroup(std::int32_t& n, DateTimeValue& d1, DateTimeValue& d2, DateTimeValue& d3) const;

  bool operator==(const CReportRecord&) const = default;

 private:
  std::int32_t GetReference(StringView marker) const;
};

}  // namespace zor
