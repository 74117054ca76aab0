// The day logs as files: both encodings give the same figures, the day's files are merged by
// time, and what could not be read is told in the head.
#include <gtest/gtest.h>

#include <string>

#include "foundation/DateTime.h"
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

}  // namespace
}  // namespace zor::usage
