// The day logs as files: both encodings give the same figures, the day's files are merged by
// time, and what could not be read is told in the head.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "serverdata/ReportRecord.h"
#include "support/TempDir.h"
#include "usage/UsageAnalyzer.h"
#include "usage/UsageHtml.h"
#include "usage/UsageJson.h"
#include "usage/UsageLogFolders.h"

namespace zor::usage {
namespace {

std::int64_t Day(int day, int hour = 0) {
  return DateTimeValue::FromParts(2024, 3, day, hour).ToUnixSeconds();
}

// The lines of a day with a name outside ASCII, in UTF-8.
const char kLines[] =
    "#1\t1.3.2024\t09:00:00\tJ\xC3\xBCrgen\tCORP\tPC-1\t7\tH1\t20\t0\t0\tB\xC3\xBCro\t"
    "1001/3/1/1/0/0/0\t2001/2/1/0/0/0/0\t0\r\n"
    "garbage without a mark\r\n"
    "\r\n"
    "#2\t1.3.2024\t09:30:00\tben\tCORP\tPC-2\t8\tH2\t20\t0\t0\tB\xC3\xBCro\t1001/3/2/1/0/0/"
    "0\t\t0\r\n"
    "#3\t1.3.2024\t10:00:00\tJ\xC3\xBCrgen\tCORP\tPC-1\t7\tH1\t10\t0\t0\tB\xC3\xBCro\t"
    "1001/3/1/1/0/0/0\t2001/2/0/0/0/0/0\t0\r\n"
    "#4\t1.3.2024\t10:10:00\t\tCORP\tPC-3\t9\tH3\t20\t0\t0\tB\xC3\xBCro\t1001/3/2/1/0/0/0\t\t0\r\n";

std::string Utf16(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (const char16_t unit : FromUtf8(utf8)) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

std::string Windows1252(const std::string& utf8) {
  std::string out;
  for (const char16_t unit : FromUtf8(utf8)) out.push_back(static_cast<char>(unit));
  return out;
}

UsageFigures Read(const std::string& folder, std::int64_t from, std::int64_t end) {
  CUsageAnalyzer analyzer(from, end, true);
  ReadLogFolders(folder, folder, analyzer);
  return analyzer.Finish([](bool module, std::int32_t n) {
    return (module ? "Module " : "System ") + std::to_string(n);
  });
}

// The figures without what names the files.
UsageFigures WithoutInputs(UsageFigures f) {
  f.head.files.clear();
  f.head.source.clear();
  f.head.sha256.clear();
  f.head.refusedExamples.clear();
  return f;
}

TEST(UsageLogFolders, EightBitAndUtf16LogsGiveTheSamePage) {
  test::TempDir dir;
  dir.Write("wide/Zor20240301u.rlog", Utf16(kLines));
  dir.Write("narrow/Zor20240301u.rlog", Windows1252(kLines));
  const UsageFigures wide = Read(dir.str() + "/wide", Day(1), Day(2));
  const UsageFigures narrow = Read(dir.str() + "/narrow", Day(1), Day(2));
  EXPECT_EQ(wide.head.lines, 6u);
  EXPECT_EQ(wide.head.linesRefused, 3u);  // the garbage, the empty line, the line without user
  EXPECT_EQ(wide.head.records, 3u);
  ASSERT_EQ(wide.series.size(), 2u);
  EXPECT_EQ(wide.series[0].bundle, "B\xC3\xBCro");
  EXPECT_EQ(wide.series[0].peak, 2);
  EXPECT_EQ(wide.series[0].episodes.size(), 0u);
  EXPECT_EQ(UsageHtml(WithoutInputs(wide)), UsageHtml(WithoutInputs(narrow)));
  EXPECT_EQ(UsageJson(WithoutInputs(wide)), UsageJson(WithoutInputs(narrow)));
  EXPECT_NE(UsageHtml(wide).find("B\xC3\xBCro"), std::string::npos);
  EXPECT_EQ(wide.head.sha256.size(), 64u);
  EXPECT_NE(wide.head.sha256, narrow.head.sha256);
}

// A UTF-16LE log whose last byte is the 0A of a line feed without its zero byte still ends its
// last line there: the line is read, as from the whole file.
TEST(UsageLogFolders, AnOddLengthUtf16LogEndsItsLastLineAtItsLastByte) {
  test::TempDir dir;
  const std::string bytes = Utf16(kLines);
  ASSERT_EQ(bytes.substr(bytes.size() - 2), std::string("\n\0", 2));
  dir.Write("whole/Zor20240301u.rlog", bytes);
  dir.Write("odd/Zor20240301u.rlog", bytes.substr(0, bytes.size() - 1));
  const UsageFigures odd = Read(dir.str() + "/odd", Day(1), Day(2));
  EXPECT_EQ(odd.head.lines, 6u);
  EXPECT_TRUE(odd.head.files.at(0).read);
  const UsageFigures whole = Read(dir.str() + "/whole", Day(1), Day(2));
  EXPECT_TRUE(UsageJson(WithoutInputs(odd)) == UsageJson(WithoutInputs(whole)));
}

TEST(UsageLogFolders, TheDaysFilesAreMergedByTimeAndMissingDaysAreNamed) {
  test::TempDir dir;
  // The short-named primary log and the standby log of one day, each in its own time order.
  dir.Write(
      "Zor20240301.rlog",
      "#1\t1.3.2024\t08:00:00\tanna\tCORP\tPC-1\t1\tH1\t20\t0\t0\tEng\t1001/5/1/0/0/0/0\t\t0\n"
      "#3\t1.3.2024\t12:00:00\tanna\tCORP\tPC-1\t1\tH1\t10\t0\t0\tEng\t1001/5/0/0/0/0/0\t\t0\n");
  dir.Write(
      "StandbyZor20240301u.rlog",
      "#2\t1.3.2024\t10:00:00\tben\tCORP\tPC-2\t1\tH2\t20\t0\t0\tEng\t1001/5/1/0/0/0/0\t\t0\n");
  dir.Write("Zor20240303u.rlog", "");
  const UsageFigures f = Read(dir.str(), Day(1), Day(4));
  EXPECT_EQ(f.head.files.size(), 3u);
  EXPECT_EQ(f.head.missingDays, (std::vector<std::uint32_t>{20240302}));
  const UsageSeries& s = f.series.at(0);
  // Anna's session from the primary log, ben's from the standby's: both open from 10:00.
  EXPECT_EQ(s.peak, 2);
  EXPECT_EQ(s.peakAt, Day(1, 10));
  EXPECT_EQ(s.secondsAtPeak, 2 * 3600);
  EXPECT_EQ(s.openAtEnd, 1u);
  EXPECT_NE(UsageHtml(f).find("2024-03-02"), std::string::npos);
}

// The reading thread hands the lines over with where their fields begin: the figures read from
// the files must be those of every line parsed whole, over several batches, with lines that end
// early, blanks behind fields, borrows, denials and server events.
TEST(UsageLogFolders, TheFilesGiveTheFiguresOfTheLinesParsedWhole) {
  const std::vector<std::string> kinds = {
      "\tCORP  \tPC-{u}\t{c}\tH1\t20\t0\t1\tEng \t1001/9/1/2/0/0/0 \t2001/4/1/1/0/0/0\t0",
      "\tCORP\tPC-{u}\t{c}\tH1\t10\t0\t1\tEng\t1001/9/0/2/0/0/0\t2001/4/0/1/0/0/0\t0",
      "\tCORP\tPC-{u}\t{c}\tH1\t20\t0\t0\t\t1002/3/1/0/0/0/0\t\t0\textra\tfields",
      "\tCORP\tPC-{u}\t{c}\tH1\t20\t7!0/1002\t0\t\t1002/3/3/0/0/0/0",
      "\tCORP\tPC-{u}\t{c}\tH1\t30\t0\t0\t\t1002/3/1/0/2/0/0\t\t2/1.3.2024.{h}.0.0/0/0",
      "\tCORP\tPC-{u}\t{c}\tH1\t40\t0\t0\t\t1002/3/1/0/2/0/0\t\t2/1.3.2024.{h}.0.0/0/0",
      "\tCORP\tPC-{u}",  // ends before the action
      "\tCORP\tPC-{u}\t{c}\tH1\t10\t0\t0\t\t1002/3/0/0/0/0/0\t\t0",
  };
  std::string text;
  std::vector<std::string> lines;
  for (int i = 0; i < 12000; ++i) {
    const int second = i * 7;
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                  second % 60);
    std::string rest = kinds[static_cast<std::size_t>(i % 8)];
    auto put = [&](const std::string& key, const std::string& value) {
      for (std::size_t at; (at = rest.find(key)) != std::string::npos;) {
        rest.replace(at, key.size(), value);
      }
    };
    put("{u}", std::to_string(i / 8 % 40));
    put("{c}", std::to_string(i / 8 % 40 + 1000));
    put("{h}", std::to_string(second / 3600));
    const std::string user = i % 997 == 0 ? "" : "user" + std::to_string(i / 8 % 40);
    std::string line = "#" + std::to_string(i + 1) + "\t1.3.2024\t" + time + "\t" + user + rest;
    if (i % 1500 == 0)
      line = "#" + std::to_string(i + 1) + "\t1.3.2024\t" + time +
             "\tSYSTEM\t\tSRV\t0\tH0\t100\t0\t0\t\t\t\t0";
    lines.push_back(line);
    text += line + "\r\n";
  }
  test::TempDir dir;
  dir.Write("Zor20240301u.rlog", Utf16(text));
  const UsageFigures read = Read(dir.str(), Day(1), Day(2));

  CUsageAnalyzer analyzer(Day(1), Day(2), true);
  CReportRecord record;
  for (const std::string& line : lines) {
    ASSERT_TRUE(record.ParseLine(FromUtf8(line)));
    // A line with fewer fields than the log writes is refused where the line is split.
    if (!record.user.empty() && std::count(line.begin(), line.end(), '\t') < 14) {
      ++analyzer.Head().linesRefused;
      ++analyzer.Head().refusedFields;
      continue;
    }
    analyzer.Add(record, 1);
  }
  analyzer.Head().lines = lines.size();
  const UsageFigures whole = analyzer.Finish([](bool module, std::int32_t n) {
    return (module ? "Module " : "System ") + std::to_string(n);
  });
  EXPECT_GT(read.head.linesRefused, 0u);
  EXPECT_GT(read.series.at(0).denials + read.series.at(0).borrows, 0u);
  EXPECT_EQ(UsageJson(WithoutInputs(read)), UsageJson(WithoutInputs(whole)));
}

TEST(UsageLogFolders, ADayLogThatIsNoFileIsToldAndTheRestRead) {
  test::TempDir dir;
  dir.Write("Zor20240301u.rlog/inside", "");  // a folder in a day log's place
  dir.Write(
      "Zor20240301.rlog",
      "#1\t1.3.2024\t08:00:00\tanna\tCORP\tPC-1\t1\tH1\t20\t0\t0\tEng\t1001/5/1/0/0/0/0\t\t0\n");
  const UsageFigures f = Read(dir.str(), Day(1), Day(2));
  ASSERT_EQ(f.head.files.size(), 2u);
  EXPECT_TRUE(f.head.files[0].read);
  EXPECT_FALSE(f.head.files[1].read);
  EXPECT_EQ(f.head.records, 1u);
  EXPECT_NE(UsageHtml(f).find("could not be read whole"), std::string::npos);
}

// What is at a day log's name but cannot be read is a file that could not be read, named with
// a reason a person reads; a day file that is a link loop is no day without a log.
TEST(UsageLogFolders, ADayLogThatCannotBeReadSaysWhy) {
  const struct {
    const char* kind;
    const char* reason;
  } cases[] = {
      {"link loop", "Too many levels of symbolic links"},
      {"fifo", "Not a regular file"},
      {"folder", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    test::TempDir dir;
    const std::string path = dir.str() + "/Zor20240301u.rlog";
    if (std::string(c.kind) == "link loop") {
      ASSERT_EQ(::symlink("Zor20240301u.rlog", path.c_str()), 0);
    } else if (std::string(c.kind) == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      dir.Write("Zor20240301u.rlog/inside", "");
    }
    const UsageFigures f = Read(dir.str(), Day(1), Day(2));
    ASSERT_EQ(f.head.files.size(), 1u);
    EXPECT_FALSE(f.head.files[0].read);
    EXPECT_EQ(f.head.files[0].failure, c.reason);
    EXPECT_TRUE(f.head.missingDays.empty());
  }
}

}  // namespace
}  // namespace zor::usage
