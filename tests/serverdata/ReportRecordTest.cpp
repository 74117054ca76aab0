// Report log lines in their 8-bit (hex-coded) and UTF-16 forms, and the compound fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/HexText.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"

namespace zor {

// Readable failure output.
void PrintTo(const DateTimeValue& v, std::ostream* os) {
  DateTimeParts p;
  // An invalid value prints as "invalid" rather than as parts, so a failure can tell a valid
  // timestamp from one that was never set.
  if (!v.ToParts(p)) {
    *os << "invalid";
    return;
  }
  *os << p.year << '-' << p.month << '-' << p.day << ' ' << p.hour << ':' << p.minute << ':'
      << p.second;
}

// Fields print in declared order. That differs from the text order of the item lists, where inUse
// comes before borrowIssued.
void PrintTo(const CSMReport& e, std::ostream* os) {
  *os << '{' << e.number << ',' << e.issued << ',' << e.borrowIssued << ',' << e.inUse << ','
      << e.borrowed << ',' << e.value5 << ',' << e.changing << '}';
}

// Every field is printed, so a mismatch in any one of them shows in the failure output.
void PrintTo(const CReportRecord& r, std::ostream* os) {
  *os << "{eventId=" << r.eventId << " timestamp=";
  PrintTo(r.timestamp, os);
  *os << " user=" << ToUtf8(r.user) << " domain=" << ToUtf8(r.domain)
      << " computer=" << ToUtf8(r.computer) << " userId=" << r.userId
      << " userHostId=" << ToUtf8(r.userHostId) << " action=" << r.action
      << " status=" << ToUtf8(r.status) << " flag10=" << r.flag10 << " number10=" << r.number10
      << " bundle=" << ToUtf8(r.bundle) << " itemList0=" << ToUtf8(r.itemList0)
      << " itemList1=" << ToUtf8(r.itemList1) << " dateGroup=" << ToUtf8(r.dateGroup) << '}';
}

namespace {

using namespace std::string_literals;

using Fields = std::vector<String>;

// The 8-bit form hex-codes these fields: 3 user, 4 domain, 5 computer and 11 bundle, the same
// indexes CopyFieldsFrom uses for them.
bool IsHexField(std::size_t index) {
  return index == 3 || index == 4 || index == 5 || index == 11;
}

// The line as the server's stream sends it in UTF-16 and as it sends it in 8 bits, where the
// user, domain, computer and bundle are hex-coded.
String WideLine(const Fields& fields) {
  String line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // A TAB goes only between fields. A trailing empty field therefore leaves the line ending in a
    // TAB, and a single field gives a line without TABs.
    if (i > 0) line += u'\t';
    line += fields[i];
  }
  return line;
}

std::string AnsiLine(const Fields& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    // The same texts as the wide line. The four hex fields become hex-coded UTF-16, the others
    // UTF-8.
    line += IsHexField(i) ? EncodeHexUtf16(fields[i]) : ToUtf8(fields[i]);
  }
  return line;
}

// Hour, minute and second default to 0, so a date alone means midnight.
DateTimeValue At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTimeValue::FromParts(y, mo, d, h, mi, s);
}

// name becomes the test's name, fields are the texts before joining, and expected is the record
// both line forms must give.
struct LineCase {
  const char* name;
  Fields fields;
  CReportRecord expected;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

// Lambdas without captures convert to this function pointer, so each expected record can be built
// inside the case list.
CReportRecord Record(void (*fill)(CReportRecord&)) {
  CReportRecord r;
  fill(r);
  return r;
}

std::vector<LineCase> LineCases() {
  return {
      {"TakenLicense",
       {u"#7", u"01.02.2023", u"13:05:09", u"anna", u"CORP", u"ws12", u"3", u"HID-1", u"20",
        u"0;admin;x;0"},
       Record([](CReportRecord& r) {
         r.eventId = 7;
         r.timestamp = At(2023, 2, 1, 13, 5, 9);
         r.user = u"anna";
         r.domain = u"CORP";
         r.computer = u"ws12";
         r.userId = 3;
         r.userHostId = u"HID-1";
         r.action = 20;
         r.status = u"0;admin;x;0";
       })},
      {"AllFifteenFields",
       {u"#12", u"29.02.2024", u"23:59:59", u"b\u00f6rje", u"EU", u"pc:1", u"-2", u"H", u"30",
        u"5!0/12", u"1,4", u"Pool A", u"4/1/2/3/4,9", u"7/0/0/0/0", u"1/1.2.2023.10.0.0/0/0"},
       Record([](CReportRecord& r) {
         r.eventId = 12;
         r.timestamp = At(2024, 2, 29, 23, 59, 59);
         r.user = u"b\u00f6rje";
         r.domain = u"EU";
         r.computer = u"pc:1";
         r.userId = -2;
         r.userHostId = u"H";
         r.action = 30;
         r.status = u"5!0/12";
         // "1,4" in field 10 sets flag10 and gives number10 4. "0,1" in the EmptyBundle case
         // leaves flag10 false and gives 1.
         r.flag10 = true;
         r.number10 = 4;
         r.bundle = u"Pool A";
         r.itemList0 = u"4/1/2/3/4,9";
         r.itemList1 = u"7/0/0/0/0";
         r.dateGroup = u"1/1.2.2023.10.0.0/0/0";
       })},
      // A computer of a workgroup has no domain: the computer must stay the computer.
      {"EmptyDomain",
       {u"#1", u"02.01.2023", u"08:00:00", u"anna", u"", u"ws12", u"4", u"H", u"10", u"0", u"0",
        u"B"},
       Record([](CReportRecord& r) {
         r.eventId = 1;
         r.timestamp = At(2023, 1, 2, 8);
         r.user = u"anna";
         r.computer = u"ws12";
         r.userId = 4;
         r.userHostId = u"H";
         r.action = 10;
         r.status = u"0";
         r.bundle = u"B";
       })},
      // The default bundle has no name: the item lists must stay where they are.
      {"EmptyBundle",
       {u"#2", u"02.01.2023", u"08:00:00", u"anna", u"D", u"ws12", u"4", u"H", u"21", u"0", u"0,1",
        u"", u"1/2/3/4/5", u"8/1/1/0/0", u"2/0/0/0"},
       Record([](CReportRecord& r) {
         r.eventId = 2;
         r.timestamp = At(2023, 1, 2, 8);
         r.user = u"anna";
         r.domain = u"D";
         r.computer = u"ws12";
         r.userId = 4;
         r.userHostId = u"H";
         r.action = 21;
         r.status = u"0";
         // The empty bundle between them does not shift the later fields: number10, the item lists
         // and the date group stay at their own indexes.
         r.number10 = 1;
         r.itemList0 = u"1/2/3/4/5";
         r.itemList1 = u"8/1/1/0/0";
         r.dateGroup = u"2/0/0/0";
       })},
      {"RunOfEmptyFieldsAndTrailingTab",
       {u"#3", u"", u"", u"", u"", u"", u"", u"", u"200", u"", u"", u"", u"", u"", u""},
       Record([](CReportRecord& r) {
         // Empty fields leave everything as a default record has it, including the timestamp; only
         // the id and the action are read.
         r.eventId = 3;
         r.action = 200;
       })},
      {"OnlyTheMark", {u"#"}, CReportRecord()},
      {"FieldsBeyondTheFifteenthIgnored",
       {u"#4", u"1.1.2023", u"0:0:0", u"u", u"d", u"c", u"1", u"h", u"100", u"0", u"0", u"b", u"",
        u"", u"", u"extra", u"more"},
       Record([](CReportRecord& r) {
         // Dates and times without leading zeros are accepted. The two fields past the fifteenth
         // change nothing.
         r.eventId = 4;
         r.timestamp = At(2023, 1, 1);
         r.user = u"u";
         r.domain = u"d";
         r.computer = u"c";
         r.userId = 1;
         r.userHostId = u"h";
         r.action = 100;
         r.status = u"0";
         r.bundle = u"b";
       })},
      {"TimeWithoutDateIsOnFirstJanuary1900", {u"#5", u"", u"13:05"}, Record([](CReportRecord& r) {
         r.eventId = 5;
         // A time without a date lands on 1 January 1900, and a missing seconds part reads as 0.
         r.timestamp = At(1900, 1, 1, 13, 5);
       })},
      {"ImpossibleDateThenTimeIsOnFirstJanuary1900",
       {u"#5", u"31.02.2023", u"13:05:09"},
       Record([](CReportRecord& r) {
         r.eventId = 5;
         // 31 February is dropped, yet the time is kept and dated 1 January 1900, as when the date
         // is empty.
         r.timestamp = At(1900, 1, 1, 13, 5, 9);
       })},
      {"ImpossibleTimeLeavesTimestampInvalid",
       {u"#6", u"01.02.2023", u"24:00:00"},
       Record([](CReportRecord& r) { r.eventId = 6; })},
      {"DateWithoutTime", {u"#6", u"01..02.2023", u"", u"u"}, Record([](CReportRecord& r) {
         r.eventId = 6;
         // The run of dots collapses, so "01..02.2023" reads as 1 February 2023. The empty time
         // leaves midnight.
         r.timestamp = At(2023, 2, 1);
         r.user = u"u";
       })},
      {"DateAndTimeInOneText",
       {u"#8", u"01.02.2023 13:05:09", u"01.02.2023 14:06:10"},
       Record([](CReportRecord& r) {
         r.eventId = 8;
         // Both fields hold a full date and time, and the third field's value is the one the
         // record ends with.
         r.timestamp = At(2023, 2, 1, 14, 6, 10);
       })},
      {"MalformedNumbersReadTheirLeadingDigits",
       {u"#x9", u"1.1.2023", u"1:2:3", u"u", u"d", u"c", u" 42abc", u"h", u"+31x", u"0", u"2,-7"},
       Record([](CReportRecord& r) {
         // "#x9" has no leading digit, so eventId stays at its default. " 42abc" reads as 42 and
         // "+31x" as 31. In "2,-7" the 2 leaves flag10 false while -7 becomes number10.
         r.timestamp = At(2023, 1, 1, 1, 2, 3);
         r.user = u"u";
         r.domain = u"d";
         r.computer = u"c";
         r.userId = 42;
         r.userHostId = u"h";
         r.action = 31;
         r.status = u"0";
         r.number10 = -7;
       })},
  };
}

// Fields `first` and later of `from` into `to`.
void CopyFieldsFrom(CReportRecord& to, const CReportRecord& from, int first) {
  // Only fields from index first on are copied. eventId and timestamp are never copied. Every
  // index without a case, which includes 0 to 2, copies dateGroup.
  for (int index = first; index < CReportRecord::kFieldCount; ++index) {
    switch (index) {
      case 3:
        to.user = from.user;
        break;
      case 4:
        to.domain = from.domain;
        break;
      case 5:
        to.computer = from.computer;
        break;
      case 6:
        to.userId = from.userId;
        break;
      case 7:
        to.userHostId = from.userHostId;
        break;
      case 8:
        to.action = from.action;
        break;
      case 9:
        to.status = from.status;
        break;
      case 10:
        // Field 10 holds two members, so both move together.
        to.flag10 = from.flag10;
        to.number10 = from.number10;
        break;
      case 11:
        to.bundle = from.bundle;
        break;
      case 12:
        to.itemList0 = from.itemList0;
        break;
      case 13:
        to.itemList1 = from.itemList1;
        break;
      default:
        to.dateGroup = from.dateGroup;
        break;
    }
  }
}

class ReportRecordLineTest : public testing::TestWithParam<LineCase> {};

// Both forms of the same line must give the same record, also with empty fields. One record is
// reused for all three parses, as the log readers do, so a field left over from the previous line
// shows up too.
TEST_P(ReportRecordLineTest, BothFormsGiveTheSameRecord) {
  const LineCase& c = GetParam();
  // The record starts out holding a line with every field set. Any field a parse fails to
  // overwrite or reset then shows as a mismatch.
  CReportRecord record = Record([](CReportRecord& r) {
    r.ParseLine(u"#99\t9.9.2009\t9:9:9\tx\tx\tx\t9\tx\t9\tx\t1,9\tx\t1\t1\t1");
  });

  // The field count is passed explicitly here; WideLineReadsAtMostTheGivenFields shows what a
  // smaller count does.
  EXPECT_TRUE(record.ParseLine(WideLine(c.fields), CReportRecord::kFieldCount));
  EXPECT_EQ(record, c.expected) << "UTF-16";

  std::string ansi = AnsiLine(c.fields);
  EXPECT_TRUE(record.ParseAnsiLine(std::string_view(ansi)));
  EXPECT_EQ(record, c.expected) << "8-bit view: " << ansi;

  // The 8-bit form in two steps, the rest read on the record the first step left.
  std::string_view ansiRest;
  EXPECT_TRUE(record.ParseAnsiLineHead(ansi, ansiRest));
  CReportRecord ansiHead = c.expected;
  // After the head step the fields from kLeadingFields on must be back at their defaults, not left
  // over from the line parsed before.
  CopyFieldsFrom(ansiHead, CReportRecord(), CReportRecord::kLeadingFields);
  EXPECT_EQ(record, ansiHead) << "8-bit first step: " << ansi;
  record.ParseAnsiLineRest(ansiRest);
  EXPECT_EQ(record, c.expected) << "8-bit in two steps: " << ansi;

  // The in-place form writes NULs over the TABs of ansi (see
  // AnsiLineEndsAtNulAndGetsItsTabsOverwritten), so it runs last on that buffer.
  EXPECT_TRUE(record.ParseAnsiLine(ansi.data()));
  EXPECT_EQ(record, c.expected) << "8-bit in place: " << ansi;

  // In two steps, split behind every field a reader may stop at: the head's fields from the
  // first step, the others from the second, run on a record that holds another line.
  const String wide = WideLine(c.fields);
  // Every split point from 3 up to kFieldCount is tried, including the one where nothing is left
  // for the second step.
  for (int head = 3; head <= CReportRecord::kFieldCount; ++head) {
    StringView rest;
    EXPECT_TRUE(record.ParseLineHead(wide, head, rest));
    CReportRecord tail;
    // tail holds a different line first, so ParseLineRest must overwrite or reset every field from
    // head on. Only those fields are taken into joined.
    tail.ParseLine(u"#98\t8.8.2008\t8:8:8\ty\ty\ty\t8\ty\t8\ty\t1,8\ty\t2\t2\t2");
    tail.ParseLineRest(rest, head);
    CReportRecord joined = record;
    CopyFieldsFrom(joined, tail, head);
    EXPECT_EQ(joined, c.expected) << "split behind field " << head;
    CReportRecord headOnly = c.expected;
    CopyFieldsFrom(headOnly, CReportRecord(), head);
    // After the first step, fields from head on must be defaults, not values of the line parsed
    // before.
    EXPECT_EQ(record, headOnly) << "first step, split behind field " << head;
  }
  // The leading texts left in the line, given as views, on a record that holds another line.
  StringView rest;
  CReportRecord::LeadingTexts texts;
  CReportRecord withTexts;
  withTexts.ParseLine(u"#97\t7.7.2007\t7:7:7\tz\tz\tz\t7\tz\t7\tz\t1,7\tz\t3\t3\t3");
  EXPECT_TRUE(withTexts.ParseLineHead(wide, rest, texts));
  // action is already read by the head step, so it counts among the leading fields, while the
  // texts are only views into wide.
  EXPECT_EQ(withTexts.action, c.expected.action);
  // The numeric leading fields come from the texts. The text fields are assigned by hand, since
  // they are only views into wide.
  withTexts.ReadLeadingNumbers(texts);
  withTexts.user = texts.user;
  withTexts.domain = texts.domain;
  withTexts.computer = texts.computer;
  withTexts.userHostId = texts.userHostId;
  withTexts.ParseLineRest(rest, CReportRecord::kLeadingFields);
  EXPECT_EQ(withTexts, c.expected) << "leading texts as views";

  // The same with the line's first TABs given, as the read-ahead finds them.
  std::vector<std::uint32_t> tabs;
  // Only the first kLeadingFields TABs are collected. A short line yields fewer, and "#" alone
  // yields none.
  for (std::size_t i = 0; i < wide.size() && tabs.size() < CReportRecord::kLeadingFields; ++i) {
    if (wide[i] == u'\t') tabs.push_back(static_cast<std::uint32_t>(i));
  }
  StringView givenRest;
  CReportRecord::LeadingTexts given;
  CReportRecord withTabs;
  withTabs.ParseLine(u"#97\t7.7.2007\t7:7:7\tz\tz\tz\t7\tz\t7\tz\t1,7\tz\t3\t3\t3");
  // With the TAB positions given, the head step must find the same rest and the same leading texts
  // as the scan above.
  EXPECT_TRUE(withTabs.ParseLineHead(wide, tabs, givenRest, given));
  EXPECT_EQ(withTabs.action, c.expected.action);
  EXPECT_EQ(givenRest, rest);
  // The member pointers let one loop compare each of the eight views.
  for (const auto field :
       {&CReportRecord::LeadingTexts::eventId, &CReportRecord::LeadingTexts::date,
        &CReportRecord::LeadingTexts::time, &CReportRecord::LeadingTexts::user,
        &CReportRecord::LeadingTexts::domain, &CReportRecord::LeadingTexts::computer,
        &CReportRecord::LeadingTexts::userId, &CReportRecord::LeadingTexts::userHostId}) {
    EXPECT_EQ(given.*field, texts.*field) << "TABs given";
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, ReportRecordLineTest, testing::ValuesIn(LineCases()),
                         [](const testing::TestParamInfo<LineCase>& row) {
                           // Each instance is named after its case, so a failure names the line
                           // form that broke.
                           return std::string(row.param.name);
                         });

TEST(ReportRecordTest, LineNotStartingWithMarkIsRefusedAndResets) {
  CReportRecord record;
  const String good = u"#1\t1.1.2023\t1:0:0\tu";
  // The mark must be the first character: an empty line, a leading blank or TAB, and a mark
  // further on are all refused.
  for (const String& line : {String(), String(u" #1\tu"), String(u"\t#1\tu"), String(u"1\t#")}) {
    ASSERT_TRUE(record.ParseLine(good));
    EXPECT_FALSE(record.ParseLine(line)) << ToUtf8(line);
    // A refused line also resets the record to defaults, even though it held a good line just
    // before.
    EXPECT_EQ(record, CReportRecord()) << ToUtf8(line);

    ASSERT_TRUE(record.ParseLine(good));
    std::string ansi = ToUtf8(line);
    EXPECT_FALSE(record.ParseAnsiLine(ansi.data())) << ansi;
    EXPECT_EQ(record, CReportRecord()) << ansi;
    // The in-place form must not write into a line it refuses.
    EXPECT_EQ(ansi, ToUtf8(line)) << "a refused line is left as it was";
  }
  ASSERT_TRUE(record.ParseLine(good));
  // A null pointer is refused the same way and also resets the record.
  EXPECT_FALSE(record.ParseAnsiLine(static_cast<char*>(nullptr)));
  EXPECT_EQ(record, CReportRecord());
}

TEST(ReportRecordTest, AnsiLineEndsAtNulAndGetsItsTabsOverwritten) {
  // The "s" literal keeps the embedded NUL, so the text after it is part of the string but must
  // not be read. The empty time field leaves midnight.
  std::string line = "#5\t1.1.2023\t\t6100\0#6\t2.2.2023"s;
  CReportRecord record;
  ASSERT_TRUE(record.ParseAnsiLine(std::string_view(line)));
  EXPECT_EQ(record.eventId, 5);
  EXPECT_EQ(record.user, u"a");
  EXPECT_EQ(record.timestamp, At(2023, 1, 1));

  ASSERT_TRUE(record.ParseAnsiLine(line.data()));
  EXPECT_EQ(record.user, u"a");
  // Each TAB before the NUL has become a NUL, and the TAB behind it is untouched. "\000" is a full
  // octal escape, so the digit after it stays a digit.
  EXPECT_EQ(line, "#5\0001.1.2023\0\0006100\0#6\t2.2.2023"s);
}

// Hex decoding and trimming of the 8-bit form.
TEST(ReportRecordTest, AnsiTextFields) {
  struct Case {
    const char* line;
    String CReportRecord::*field;
    String expected;
  } cases[] = {
      {"#1\t\t\t6100620063", &CReportRecord::user, u"ab"},       // incomplete group dropped
      {"#1\t\t\t\t6G00zz00", &CReportRecord::domain, u"`"},      // stray digits count as 0
      {"#1\t\t\t\t\t00004100", &CReportRecord::computer, u"A"},  // unit 0 adds nothing
      {"#1\t\t\t20002000", &CReportRecord::user, u"  "},         // hex text keeps its blanks
      {"#1\t\t\t\t\t\t\tHID 1  ", &CReportRecord::userHostId, u"HID 1"},
      {"#1\t\t\t\t\t\t\t\t\t0;a; ", &CReportRecord::status, u"0;a;"},
      {"#1\t\t\t\t\t\t\t\t\t\t\t4100A0000900200000300000", &CReportRecord::bundle,
       u"A"},  // trailing white space
      {"#1\t\t\t\t\t\t\t\t\t\t\t\t1/2  ", &CReportRecord::itemList0, u"1/2"},
      {"#1\t\t\t\t\t\t\t\t\t\t\t\t\t3/4 ", &CReportRecord::itemList1, u"3/4"},
      {"#1\t\t\t\t\t\t\t\t\t\t\t\t\t\t1/0 ", &CReportRecord::dateGroup, u"1/0 "},
  };
  // The number of TABs before the text picks the field. A fresh record per case keeps one case
  // from leaking into the next.
  for (const auto& c : cases) {
    CReportRecord record;
    ASSERT_TRUE(record.ParseAnsiLine(std::string_view(c.line)));
    EXPECT_EQ(record.*c.field, c.expected) << c.line;
  }
}

// The UTF-16 form keeps some fields exactly as they are and cuts trailing blanks of others.
TEST(ReportRecordTest, WideTextFields) {
  CReportRecord record;
  // The UTF-16 form keeps trailing blanks in user, computer, status and dateGroup, and cuts them
  // from domain, userHostId, bundle and both item lists. Status differs from the 8-bit form, which
  // cuts its trailing blank.
  ASSERT_TRUE(record.ParseLine(u"#1\t\t\tu \td \tc \t\th \t\ts \t\tb \t1/2 \t3/4 \tg "));
  EXPECT_EQ(record.user, u"u ");
  EXPECT_EQ(record.domain, u"d");
  EXPECT_EQ(record.computer, u"c ");
  EXPECT_EQ(record.userHostId, u"h");
  EXPECT_EQ(record.status, u"s ");
  EXPECT_EQ(record.bundle, u"b");
  EXPECT_EQ(record.itemList0, u"1/2");
  EXPECT_EQ(record.itemList1, u"3/4");
  EXPECT_EQ(record.dateGroup, u"g ");
}

TEST(ReportRecordTest, WideLineReadsAtMostTheGivenFields) {
  const String line = u"#7\t01.02.2023\t13:05:09\tanna\tCORP";
  CReportRecord record;
  // A count of 3 reads only the id, date and time, so the user stays empty though the line has it.
  ASSERT_TRUE(record.ParseLine(line, 3));
  EXPECT_EQ(record.eventId, 7);
  EXPECT_EQ(record.timestamp, At(2023, 2, 1, 13, 5, 9));
  EXPECT_EQ(record.user, u"");

  // A count of 0 still accepts the line but leaves every field at its default.
  ASSERT_TRUE(record.ParseLine(line, 0));
  EXPECT_EQ(record, CReportRecord());
}

struct StatusCase {
  const char16_t* status;
  const char16_t* actor;
  std::int32_t code;
  std::int32_t reference0;
  std::int32_t reference1;
  std::int32_t messageCode;
};

TEST(ReportRecordTest, StatusParts) {
  // The code comes before the first '!' or ';'. Each "!k/n" sets reference0 for k 0 and reference1
  // for k 1; a missing one reads -1, and a non-numeric one reads 0. The parts behind ';' are
  // actor, then something else, then the message code. Runs of ';' collapse, so in "-5!0/
  // 8;;a;b;42" the actor is "a" and 42 the message code.
  const StatusCase cases[] = {
      {u"0;admin;x;0", u"admin", 0, -1, -1, 0},
      {u"3;op;x;1203", u"op", 3, -1, -1, 1203},
      // The empty middle part collapses: 4711 is the second part, and there is no third.
      {u"5!0/12!1/3;srv;;4711", u"srv", 5, 12, 3, 0},
      {u"7!1/4!0/9", u"", 7, 9, 4, 0},
      {u"0!0/", u"", 0, -1, -1, 0},  // the marker ends the text
      {u"0!1/x", u"", 0, -1, 0, 0},
      {u"-5!0/ 8;;a;b;42", u"a", -5, 8, -1, 42},
      {u"12", u"", 12, -1, -1, 0},
      {u"", u"", 0, -1, -1, 0},
      {u"9;", u"", 9, -1, -1, 0},
  };
  for (const auto& c : cases) {
    CReportRecord record;
    record.status = c.status;
    EXPECT_EQ(record.GetStatusCode(), c.code) << ToUtf8(c.status);
    EXPECT_EQ(record.GetReference0(), c.reference0) << ToUtf8(c.status);
    EXPECT_EQ(record.GetReference1(), c.reference1) << ToUtf8(c.status);
    // Starting at -99 shows that GetActor writes the message code in every case, 0 when there is
    // none.
    std::int32_t messageCode = -99;
    EXPECT_EQ(record.GetActor(messageCode), c.actor) << ToUtf8(c.status);
    EXPECT_EQ(messageCode, c.messageCode) << ToUtf8(c.status);
  }
}

TEST(ReportRecordTest, ItemListsInTextOrderWithDefaults) {
  struct Case {
    const char16_t* text;
    std::vector<CSMReport> expected;  // fields in declared order
  } cases[] = {
      {u"4/1/2/3/4,9", {{4, 1, 3, 2, 4, -1, -1}, {9, 0, 0, 0, 0, -1, -1}}},
      // number, issued, inUse, borrowIssued, borrowed, value5, changing; the rest is ignored
      {u"1/2/3/4/5/6/7/8", {{1, 2, 4, 3, 5, 6, 7}}},
      {u",,3//4,", {{3, 4, 0, 0, 0, -1, -1}}},
      {u"", {}},
      // Values that are not plain digits read as the C runtime reads them.
      {u" 5/-3/x2/+4,99999999999", {{5, -3, 4, 0, 0, -1, -1}, {2147483647, 0, 0, 0, 0, -1, -1}}},
  };
  for (const auto& c : cases) {
    CReportRecord record;
    record.itemList0 = c.text;
    // List 1 is set to show that GetItemList0 reads only list 0.
    record.itemList1 = u"77";
    // The entry already in the vector must stay, because the parsed items are appended behind it.
    std::vector<CSMReport> list{{1, 1, 1, 1, 1, 1, 1}};
    record.GetItemList0(list);
    std::vector<CSMReport> expected{{1, 1, 1, 1, 1, 1, 1}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    // Missing values read 0 for the first five and -1 for value5 and changing. Empty entries and
    // empty values collapse: ",,3//4," gives a single item, number 3, issued 4. "x2" reads as 0,
    // "+4" as 4, and an overflowing number clamps to 2147483647.
    EXPECT_EQ(list, expected) << ToUtf8(c.text);
  }

  CReportRecord record;
  record.itemList0 = u"1";
  record.itemList1 = u"2/5,3";
  std::vector<CSMReport> modules;
  record.GetItemList1(modules);
  // GetItemList1 reads only list 1, so itemList0's "1" adds nothing.
  EXPECT_EQ(modules, (std::vector<CSMReport>{{2, 5, 0, 0, 0, -1, -1}, {3, 0, 0, 0, 0, -1, -1}}));
}

TEST(ReportRecordTest, DateGroup) {
  const DateTimeValue kept = At(2000, 1, 1);
  struct Case {
    const char16_t* text;
    std::int32_t n;
    DateTimeValue d1, d2, d3;
  } cases[] = {
      {u"", 0, {}, {}, kept},
      {u"0", 0, {}, {}, kept},
      {u"1/1.2.2023.10.0.0/0/3.2.2023.0.0.0", 1, At(2023, 2, 1, 10), {}, At(2023, 2, 3)},
      {u"2/5.3.2024.8.7.9/6.3.2024.8.7.9/0", 2, At(2024, 3, 5, 8, 7, 9), At(2024, 3, 6, 8, 7, 9),
       kept},
      {u"0/1.1.2023", 0, At(2023, 1, 1), {}, kept},
      {u"1/31.2.2023.0.0.0/1..2..2023", 1, {}, At(2023, 2, 1), kept},
      // Runs of "/" collapse, so the date behind an empty part moves up.
      {u"2//3.2.2023", 2, At(2023, 2, 3), {}, kept},
      {u"1/1.1.2023/2.1.2023/3.1.2023/4.1.2023", 1, At(2023, 1, 1), At(2023, 1, 2), At(2023, 1, 3)},
      {u"1/-2147483648.-2147483648.99999999999.-1", 1, {}, {}, kept},
  };
  for (const auto& c : cases) {
    CReportRecord record;
    record.dateGroup = c.text;
    std::int32_t n = -1;
    // d1 and d2 start at 1999, so a reset shows. n starts at -1 and always ends at the first
    // part's number, 0 when empty.
    DateTimeValue d1 = At(1999, 1, 1), d2 = At(1999, 1, 1), d3 = kept;
    record.GetDateGroup(n, d1, d2, d3);
    EXPECT_EQ(n, c.n) << ToUtf8(c.text);
    EXPECT_EQ(d1, c.d1) << ToUtf8(c.text);
    EXPECT_EQ(d2, c.d2) << ToUtf8(c.text);
    // d1 and d2 become default when their part is missing, 0 or not a valid date. d3 changes only
    // for a valid date and is otherwise left as it was. Dates read
    // day.month.year.hour.minute.second, and a fifth part is ignored.
    EXPECT_EQ(d3, c.d3) << ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace zor
