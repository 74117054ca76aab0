// The texts, name shortening, numeric filters and date formats of report columns.
#include <gtest/gtest.h>

#include <clocale>

#include "FakeReporting.h"
#include "reporting/ReportColumnFilter.h"
#include "reporting/ReportColumnText.h"
#include "reporting/ReportDateFormat.h"
#include "support/GermanLocale.h"

namespace zor::test {
namespace {

// A "domain\" prefix and a ".domain" tail are dropped only when the domain matches in case, and
// text from the last colon on goes. In "x.CORP.CORP\y" the first ".CORP" cuts off everything after
// it. An empty domain leaves only the colon rule.
TEST(ReportColumnsTest, ShortNames) {
  struct Case {
    const char16_t* name;
    const char16_t* domain;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"CORP\\user1:3", u"CORP", u"user1"},
      {u"user1.corp.local", u"corp.local", u"user1"},
      {u"corp\\user1", u"CORP", u"corp\\user1"},  // case-sensitive
      {u"pc1.corp.local:2", u"corp.local", u"pc1"},
      {u"a:b:c", u"", u"a:b"},
      {u"user1", u"", u"user1"},
      {u"x.CORP.CORP\\y", u"CORP", u"x"},
      {u"", u"CORP", u""},
      {u"CORPCORP\\u", u"CORP", u"u"},  // the second domain ends at the "\\"
      {u"\\CORP", u"CORP", u"\\CORP"},
      {u"a.COR", u"CORP", u"a.COR"},
      {u"COR\\x.CORP", u"CORP", u"COR\\x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortName(c.name, c.domain), StringView(c.expected))
        << ToUtf8(c.name) << " " << ToUtf8(c.domain);
  }
}

// A filter is numbers and ranges split by ";", with empty items skipped. "-2" covers 0 to 2 but
// not -1. An empty filter matches every value, while ";" alone matches none.
TEST(ReportColumnsTest, NumericFilters) {
  struct Case {
    const char16_t* filter;
    std::vector<int> matching;
    std::vector<int> failing;
  };
  const Case cases[] = {
      {u"5", {5}, {4, 6, 0}},
      {u"3-7", {3, 5, 7}, {2, 8}},
      {u"1;4-6", {1, 4, 5, 6}, {2, 3, 7}},
      {u"-2", {0, 1, 2}, {-1, 3}},
      {u";;1;;", {1}, {0}},
      {u"abc", {0}, {1}},  // not a number: reads as 0
      {u"", {0, 1, -5}, {}},
      {u";", {}, {0}},
  };
  for (const Case& c : cases) {
    for (int v : c.matching) EXPECT_TRUE(MatchNumber(v, c.filter)) << ToUtf8(c.filter) << " " << v;
    for (int v : c.failing) EXPECT_FALSE(MatchNumber(v, c.filter)) << ToUtf8(c.filter) << " " << v;
  }
}

// Patterns search anywhere in the text and ignore case, so "adm" finds "SADMIN"; "^" ties the
// match to the start.
TEST(ReportColumnsTest, PatternFilters) {
  EXPECT_TRUE(MatchPattern(u"adm", u"Administrator"));
  EXPECT_TRUE(MatchPattern(u"adm", u"SADMIN"));
  EXPECT_FALSE(MatchPattern(u"^adm", u"SADMIN"));
  EXPECT_TRUE(MatchPattern(u"", u"anything"));
  EXPECT_FALSE(MatchPattern(u"a(", u"a("));  // malformed: matches nothing

  // A column keeps one compiled pattern and gives the same answers as compiling it each time.
  CReportingCtrl column;
  column.text = u"^us(er|r)[0-9]$";
  // The compiled filter must agree with MatchPattern on every subject, both matches and misses.
  const CReportColumnFilter filter(column);
  for (const char16_t* subject : {u"user1", u"USR2", u"user", u"xuser1", u"usr12"}) {
    EXPECT_EQ(filter.MatchText(subject), MatchPattern(column.text, subject)) << ToUtf8(subject);
  }
  column.text = u"1;4-6";
  column.numericFilter = true;
  const CReportColumnFilter numeric(column);
  // With numericFilter set, the number decides: 5 lies in 4-6, and 3 fails even though the second
  // argument equals the filter text.
  EXPECT_TRUE(numeric.Match(5, u"x"));
  EXPECT_FALSE(numeric.Match(3, u"1;4-6"));
  EXPECT_TRUE(numeric.MatchText(u"1;4-6"));  // pattern-only columns use it as a pattern
}

TEST(ReportColumnsTest, FixedTexts) {
  struct Case {
    int action;
    const char16_t* text;
  };
  const Case cases[] = {{10, u"IN"},
                        {19, u"IN"},
                        {22, u"OUT"},
                        {32, u"BORROW"},
                        {41, u"RETURN"},
                        {100, u"ZORSTART"},
                        {101, u"ZORSTANDBYACTIVE"},
                        {200, u"ZORSTOP"},
                        {300, u"ZORUPDATE"},
                        {400, u"ZORSYNCHRONIZE"},
                        {13, u""},
                        {0, u""}};
  // 10 and 19 both read IN, while 13 and 0 give an empty text.
  for (const Case& c : cases) EXPECT_EQ(ActionName(c.action), c.text) << c.action;
  EXPECT_EQ(LogSourceText(1), u"ZOR-Primary");
  EXPECT_EQ(LogSourceText(2), u"ZOR-Standby");
  // Values other than 1 and 2, here 0 and 3, show "-".
  EXPECT_EQ(LogSourceText(0), u"-");
  EXPECT_EQ(SingleLogText(1), u"Yes");
  EXPECT_EQ(SingleLogText(2), u"No");
  EXPECT_EQ(SingleLogText(3), u"-");

  FakeReporting engine;
  // The action name, "by" and the user come first, then the status text. The fake supplies the
  // text for 1203, while 1500 falls back to the base text, with the code split as two digits, a
  // dot and two digits.
  EXPECT_EQ(engine.ActionText(20, u"admin", 1203), u"OUT by admin [QAV12.03]: Borrow refused.");
  EXPECT_EQ(engine.ActionText(20, u"admin", 1500), u"OUT by admin [QAV15.00]: Unknown");
  EXPECT_EQ(engine.ActionText(20, u"admin", 0), u"OUT by admin");
  // An empty user drops the "by" part and the status text with it.
  EXPECT_EQ(engine.ActionText(20, u"", 1203), u"OUT");
  EXPECT_EQ(engine.StateText(0), u"OK");
  // A nonzero state reads FAILURE plus the status text, with 417 padded to 04.17.
  EXPECT_EQ(engine.StateText(417), u"FAILURE [QAV04.17]: Unknown");
}

TEST(ReportColumnsTest, DateFormatCheck) {
  struct Case {
    const char16_t* format;
    bool valid;
  };
  const Case cases[] = {
      {u"", true},         {u"%d.%m.%Y", true}, {u"%H:%M:%S", true}, {u"%%d", true},
      {u"Date %d", false}, {u"am %d", true},    {u"%d.%Q", false},   {u"%#d", false},
      {u"%", true},        {u"%P %z %Z", true}, {u"%Y-%m-%d", true}, {u"%e", false},
  };
  // A lone "%" and "%%" pass, while the directives %Q, %#d and %e are refused.
  for (const Case& c : cases) EXPECT_EQ(CheckDateFormat(c.format), c.valid) << ToUtf8(c.format);
}

TEST(ReportColumnsTest, DateCells) {
  FakeReporting engine;
  const DateTimeValue date = At(2024, 3, 5, 8, 7, 9);
  // A default-made date shows "-" in a cell, whereas DefaultDateText gives it an empty text below.
  EXPECT_EQ(engine.FormatDateCell(DateTimeValue(), u"%Y"), u"-");
  EXPECT_EQ(engine.FormatDateCell(date, u"%Y-%m-%d"), u"2024-03-05");
  // 5 March 2024 is a Tuesday and day 65 of a leap year (31+29+5). %U counts weeks from the first
  // Sunday, 7 January, so (65-7)/7 gives 8 full weeks, which makes week 09.
  EXPECT_EQ(engine.FormatDateCell(date, u"%a %j %U %Z"), u"Tue 065 09 UTC");
  // Without any format: the default date text, the time left out at midnight.
  EXPECT_EQ(engine.FormatDateCell(date, u""), DefaultDateText(date));
  EXPECT_NE(DefaultDateText(date).find(u"2024"), String::npos);
  // At midnight no time is written, so there is no colon; 08:07:09 keeps it.
  EXPECT_EQ(DefaultDateText(At(2024, 3, 5)).find(u':'), String::npos);
  EXPECT_NE(DefaultDateText(date).find(u':'), String::npos);
  EXPECT_EQ(DefaultDateText(DateTimeValue()), u"");
}

// The default date text is the locale's: the C library's own one writes the month first, a
// German user's the day, each with a four-digit year and no time at midnight.
TEST(ReportColumnsTest, DefaultDateTextIsTheLocales) {
  const DateTimeValue date = At(2024, 3, 31, 0, 30, 0);
  // The test needs the process to start in the C locale, whose date text puts the month first.
  ASSERT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
  EXPECT_EQ(DefaultDateText(date), u"03/31/2024 00:30:00");
  EXPECT_EQ(DefaultDateText(At(2024, 3, 31)), u"03/31/2024");

  ScopedGermanTime german;
  // Without a German locale on the host the rest is skipped, and the locale helper gives the
  // reason.
  if (!german.Active()) GTEST_SKIP() << GermanLocale::Get().Reason();
  // 00:30 is past midnight, so the time stays; the date at exactly midnight has none.
  EXPECT_EQ(DefaultDateText(date), u"31.03.2024 00:30:00");
  EXPECT_EQ(DefaultDateText(At(2024, 3, 31)), u"31.03.2024");
  FakeReporting engine;
  // A cell with an empty format uses the same locale date text.
  EXPECT_EQ(engine.FormatDateCell(date, u""), u"31.03.2024 00:30:00");
}

}  // namespace
}  // namespace zor::test
