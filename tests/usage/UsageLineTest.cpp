// The reading thread takes a line apart on its own (leading fields, then the fields behind the
// action from views): it must give what the report record gives for the same line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"
#include "support/TempDir.h"
#include "usage/UsageAnalyzer.h"
#include "usage/UsageCsv.h"
#include "usage/UsageHtml.h"
#include "usage/UsageJson.h"
#include "usage/UsageLine.h"
#include "usage/UsageLogFolders.h"

namespace zor::usage {
namespace {

TEST(UsageLine, TheReadingThreadReadsALineAsTheRecordDoes) {
  const std::string lead = "#7\t2.1.2024\t10:00:05\tanna\tCORP \tPC-1\t11\tH1\t";
  const std::vector<std::string> cases = {
      lead + "20\t0\t0\tEng\t1001/5/0/2/0/0/0\t2001/9/1/3/0/0/0\t0",
      lead + "20\t4!0/1001!1/2002\t1,2\tDesign Pool  \t1001/5/0/2/0/0/0 \t\t0",
      lead + "21\t4!1/2002\t1\t\t,,1001//5/x7/3,,/,2002/1/2/3/4/5/6/7/8,1234567890/12/0/7\t12/a\t",
      lead + "30\t0\t0\tEng\t1001/5/0/2/0/0/0\t\t2/2.1.2024.9.30.0/0/0",
      lead + "30\t0\t0\tEng\t1001/5/0/2/0/0/0\t\t1/2.1.2024.9.30.0/0/9.1.2024.9.30.0",
      lead + "41\t0\t0\tEng\t1001/5/0/2/0/0/0\t\t1/2.1.2024.9.30.0/2.1.2024.10.0.0/31.2.2024",
      lead + "25\t0\t0\tEng\t1001/5/0/2/0/0/0\t\t0",
      lead + "20\t0\t0\t1001/5/0/2/0/0/0,1002/1\t1001/5/0/2/0/0/0\t\t0",
      lead + "20\t0\t0\tRelease 2023/24\t1001/5/0/2/0/0/0\t\t0",
      lead + "40\t0\t0\tEng\t1001/5/0/2/1/0/0\t\t2/2.1.2024.9.30.0/3.1.2024.10.0.0/0",
      lead + "41\t0\t0\tEng\t1001/5/0/2/1/0/0\t\t0",
      lead + "20\t0",
      lead + "20",
      lead + "20\t\t\t\t\t\t\textra\tmore",
      lead + "20\t-3\t 1\tEng\t1001/ 5/0/ 2\t2001\t0\t",
      // Values of every length up to and beyond four digits, at the list's end too.
      lead + "20\t0\t0\tEng\t12345/1/0/2,9/99/999/9999/0,0012/0/0/0\t1001/5/0/2222\t0",
      lead + "20\t0\t0\tEng\t1001/5:/0/2,1002/5/0/3a/1\t7/1/2/3\t0",
      "#8\t2.1.2024\t10:00:05\tben\t\tPC-2\t12\tH2\t10\t0\t0\t\t1001/5/0/2/0/0/0\t\t0",
      // Times in other forms than the usual, or none.
      "#9\t31.2.2024\t10:00:05\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.2024 09:00:00\t10:00:05\tben\t\tPC-2\t 12\tH2\t10\t0",
      "#9\t1.1.2024\t24:00:00\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.2024\t1.1.2024 23:59:59\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.2024\t10:00\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.2024\t\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t\t10:00:05\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t1.1.100\t10:00:05\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t30.12.1899\t00:00:01\tben\t\tPC-2\t12\tH2\t10\t0",
      "#9\t31.12.9999\t23:59:59\tben\t\tPC-2\t\tH2\t10\t0",
      "#9\t01.03.2024\t0008:07:09\tben\t\tPC-2\t12\tH2\t10\t0",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const String line = FromUtf8(text);
    CReportRecord record;
    ASSERT_TRUE(record.ParseLine(line));
    std::vector<UsageEntry> whole;
    const UsageLine expected = LineOf(record, 2, whole);

    CReportRecord head;
    StringView rest;
    CReportRecord::LeadingTexts texts;
    ASSERT_TRUE(head.ParseLineHead(line, rest, texts));
    UsageLine got = LineHead(head, texts, 2);
    ASSERT_EQ(NeedsRest(got, INT64_MIN, INT64_MAX), got.timed);
    std::vector<UsageEntry> items;
    std::size_t systems = 0, modules = 0;
    ReadRest(rest, got, items, systems, modules);
    MakeKeys(got);

    EXPECT_EQ(got.action, expected.action);
    EXPECT_EQ(got.userId, expected.userId);
    EXPECT_EQ(got.timed, expected.timed);
    EXPECT_EQ(got.time, expected.time);
    EXPECT_EQ(got.user, expected.user);
    EXPECT_EQ(got.domain, expected.domain);
    EXPECT_EQ(got.computer, expected.computer);
    EXPECT_EQ(got.pool, expected.pool);
    EXPECT_EQ(got.bundle, expected.bundle);
    EXPECT_EQ(got.statusCode, expected.statusCode);
    EXPECT_EQ(got.reference0, expected.reference0);
    EXPECT_EQ(got.reference1, expected.reference1);
    EXPECT_EQ(got.borrowTimed, expected.borrowTimed);
    EXPECT_EQ(got.borrowTime, expected.borrowTime);
    EXPECT_EQ(got.expiryTimed, expected.expiryTimed);
    EXPECT_EQ(got.expiry, expected.expiry);
    // The field count is seen only where the line is split.
    if (got.fault != LineFault::Fields) {
      EXPECT_EQ(got.fault, expected.fault);
    }
    EXPECT_EQ(got.entriesRefused, expected.entriesRefused);
    EXPECT_EQ(got.bundleKey.Value(), expected.bundleKey.Value());
    EXPECT_EQ(got.userKey.Value(), expected.userKey.Value());
    EXPECT_EQ(got.connectionKey.Value(), expected.connectionKey.Value());
    // Of the entries the analysis reads the number, the issued count and the borrow limit.
    ASSERT_EQ(systems, expected.systems.size());
    ASSERT_EQ(modules, expected.modules.size());
    ASSERT_EQ(items.size(), whole.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].number, whole[i].number) << i;
      EXPECT_EQ(items[i].issued, whole[i].issued) << i;
      EXPECT_EQ(items[i].borrowIssued, whole[i].borrowIssued) << i;
    }
  }
}

std::string Utf16(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (const char16_t unit : FromUtf8(utf8)) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

std::int64_t At(int hour, int minute = 0) {
  return DateTimeValue::FromParts(2024, 3, 1, hour, minute, 0).ToUnixSeconds();
}

UsageFigures ReadDay(const std::vector<std::string>& lines, std::int64_t from, std::int64_t end) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  test::TempDir dir;
  dir.Write("Zor20240301u.rlog", Utf16(text));
  CUsageAnalyzer analyzer(from, end, true);
  ReadLogFolders(dir.str(), dir.str(), analyzer);
  return analyzer.Finish(
      [](bool module, std::int32_t n) { return (module ? "M" : "S") + std::to_string(n); });
}

// A line whose fields do not fit the log is refused and counted with an example; none of its
// text becomes a bundle, an item or a user, and the good lines around it keep their figures. A
// date that cannot be read is no time of the period's edge but a refused line.
TEST(UsageLine, DamagedLinesAreRefusedAndCountedAndChangeNoFigure) {
  const std::vector<std::string> good = {
      "#1\t1.3.2024\t09:00:00\tanna\tCORP\tPC-1\t1\tH1\t20\t0\t0\tEng\t1001/5/1/2/0/0/0\t"
      "2001/3/1/0/0/0/0\t2/1.3.2024.9.0.0/0/0",
      "#2\t1.3.2024\t09:30:00\tben\t\tPC-2\t2\tH2\t20\t0\t0\tEng\t1001/5/2/2/0/0/0\t\t"
      "2/1.3.2024.9.30.0/0/0",
      // the damaged line goes here
      "#4\t1.3.2024\t10:00:00\tanna\tCORP\tPC-1\t1\tH1\t10\t0\t0\tEng\t1001/5/1/2/0/0/0\t"
      "2001/3/0/0/0/0/0\t2/1.3.2024.10.0.0/0/0",
      "#5\t1.3.2024\t10:30:00\tSYSTEM\t\tSRV\t0\tH0\t400\t0\t0\t\t\t\t0",
      "#6\t1.3.2024\t11:00:00\tben\t\tPC-2\t2\tH2\t10\t0\t0\tEng\t1001/5/1/2/0/0/0\t\t"
      "2/1.3.2024.11.0.0/0/0",
  };
  const std::string when = "#3\t1.3.2024\t09:45:00\t";
  struct Row {
    const char* kind;
    std::string line;
    const char* reason;
    std::uint64_t UsageHead::*counter;
  };
  const Row rows[] = {
      {"user and domain run together",
       when + "KR\u00C9CORP\tPC-9\t9\tH9\t20\t0\tEng\t1001/5/3/2/0/0/0\t2001/3/2/0/0/0/0\t"
              "2/1.3.2024.9.45.0/0/0",
       "fields", &UsageHead::refusedFields},
      {"the same in the default bundle, failed",
       when + "KR\u00C9CORP\tPC-9\t9\tH9\t20\t4!0/1001\t0\t\t1007/5/3/2/0/0/0\t\t"
              "2/1.3.2024.9.45.0/0/0",
       "fields", &UsageHead::refusedFields},
      {"a server stop that ends early", when + "SYSTEM\t\tSRV\t0\tH0\t200", "fields",
       &UsageHead::refusedFields},
      {"an action code no log uses",
       when + "carl\tCORP\tPC-3\t3\tH3\t25\t0\t0\tEng\t1003/5/1/2/0/0/0\t\t0", "action",
       &UsageHead::refusedAction},
      {"an action that is no number",
       when + "carl\tCORP\tPC-3\t3\tH3\tH4\t20\t0\tEng\t1003/5/1/2/0/0/0\t\t0", "action",
       &UsageHead::refusedAction},
      {"an item list as bundle",
       when + "carl\tCORP\tPC-3\t3\tH3\t20\t0\t0\t1004/5/1/2/0/0/0\t1001/5/1/2/0/0/0\t\t0",
       "bundle", &UsageHead::refusedBundle},
      {"31 February",
       "#3\t31.2.2024\t09:45:00\tcarl\tCORP\tPC-3\t3\tH3\t20\t0\t0\tEng\t"
       "1001/5/3/2/0/0/0\t\t0",
       "time", &UsageHead::refusedUndated},
      {"no date",
       "#3\t0.0.0\t09:45:00\tcarl\tCORP\tPC-3\t3\tH3\t20\t0\t0\tEng\t"
       "1001/5/3/2/0/0/0\t\t0",
       "time", &UsageHead::refusedUndated},
      {"an empty date",
       "#3\t\t09:45:00\tcarl\tCORP\tPC-3\t3\tH3\t20\t0\t0\tEng\t"
       "1001/5/3/2/0/0/0\t\t0",
       "time", &UsageHead::refusedUndated},
      {"a date with slashes",
       "#3\t9/3/2024\t09:45:00\tcarl\tCORP\tPC-3\t3\tH3\t20\t0\t0\t"
       "Eng\t1001/5/3/2/0/0/0\t\t0",
       "time", &UsageHead::refusedUndated},
  };
  const UsageFigures clean = ReadDay(good, At(9), At(12));
  ASSERT_EQ(clean.series.size(), 2u);
  ASSERT_EQ(clean.head.linesRefused, 0u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    std::vector<std::string> lines = good;
    lines.insert(lines.begin() + 2, row.line);
    const UsageFigures f = ReadDay(lines, At(9), At(12));
    EXPECT_EQ(f.head.lines, clean.head.lines + 1);
    EXPECT_EQ(f.head.linesRefused, 1u);
    EXPECT_EQ(f.head.*row.counter, 1u);
    EXPECT_EQ(f.head.records, clean.head.records);
    EXPECT_EQ(f.head.outsidePeriod, 0u);
    ASSERT_EQ(f.head.refusedExamples.size(), 1u);
    EXPECT_EQ(f.head.refusedExamples[0].reason, row.reason);
    EXPECT_EQ(f.head.refusedExamples[0].line, 3u);
    EXPECT_EQ(f.head.refusedExamples[0].text, ToUtf8(FromUtf8(row.line)));
    // Everything but the head is the clean day's: no phantom bundle, item or user.
    UsageFigures same = f;
    same.head = clean.head;
    EXPECT_EQ(UsageJson(same), UsageJson(clean));
  }
}

// One line may name only so many entries: two lines of ten thousand distinct systems each add
// kMostEntries items apiece, the rest is counted as refused; the same through whole records. The
// second line is a refused request: its items held no session and have no time line. The page
// shows the first rows of its tables, the CSV all of them.
TEST(UsageLine, ALineAddsNoMoreThanItsBoundOfItems) {
  std::vector<std::string> lines;
  for (int l = 0; l < 2; ++l) {
    std::string systems;
    for (int i = 0; i < 10000; ++i) {
      systems += (i ? "," : "") + std::to_string(l * 20000 + i + 1) + "/5/1/2/0/0/0";
    }
    lines.push_back("#" + std::to_string(l + 1) + "\t1.3.2024\t09:0" + std::to_string(l) +
                    ":00\tanna\tCORP\tPC-1\t" + std::to_string(l + 1) + "\tH1\t20\t" +
                    (l == 0 ? "0" : "4!0/20001") + "\t0\tEng\t" + systems + "\t\t0");
  }
  const UsageFigures read = ReadDay(lines, At(9), At(10));
  EXPECT_EQ(read.series.size(), 2 * kMostEntries);
  EXPECT_EQ(read.head.entriesRefused, 2 * (10000 - kMostEntries));
  EXPECT_EQ(read.series.back().number, static_cast<std::int32_t>(20000 + kMostEntries));
  EXPECT_LT(UsageJson(read).size(), 2 * kMostEntries * 8000);
  ASSERT_EQ(read.bucketSeconds, 60);
  std::size_t timed = 0;
  for (const UsageSeries& s : read.series) timed += s.buckets.empty() ? 0 : 1;
  EXPECT_EQ(timed, kMostEntries);
  for (const auto& [name, text] : UsageCsvTables(read)) {
    const auto rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
    if (name == "items.csv") {
      EXPECT_EQ(rows, 2 * kMostEntries);
    } else if (name == "timeline.csv") {
      EXPECT_EQ(rows, kMostEntries * 60);
    }
  }
  const std::string page = UsageHtml(read);
  EXPECT_NE(page.find("Only the first 300 of 512 are shown here; all of them are in items.csv"),
            std::string::npos);
  EXPECT_EQ(page.find("id='item300'"), std::string::npos);
  EXPECT_LT(page.size(), 300u * (64 << 10));

  CUsageAnalyzer analyzer(At(9), At(10), true);
  CReportRecord record;
  for (const std::string& line : lines) {
    ASSERT_TRUE(record.ParseLine(FromUtf8(line)));
    analyzer.Add(record, 1);
  }
  const UsageFigures whole = analyzer.Finish({});
  EXPECT_EQ(whole.series.size(), 2 * kMostEntries);
  EXPECT_EQ(whole.head.entriesRefused, 2 * (10000 - kMostEntries));
}

}  // namespace
}  // namespace zor::usage
