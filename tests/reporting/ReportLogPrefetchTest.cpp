// The read-ahead thread hands out each planned file's lines exactly as the reader does, in the
// plan's order, with the reader's failures, and can be given up at any point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/BaseLineFile.h"
#include "reporting/ReportLogPrefetch.h"
#include "reporting/ReportLogReader.h"
#include "support/FileFaultSweep.h"
#include "support/TempDir.h"

namespace zor::test {
namespace {

struct Read {
  int opened = 0;
  std::vector<String> lines;
  int failure = 0;
};

Read Direct(const String& path) {
  CReportLogReader reader;
  Read read;
  read.opened = reader.Open(path);
  if (read.opened != 0) return read;
  String line;
  while (reader.ReadLine(line)) read.lines.push_back(line);
  read.failure = reader.Failure();
  return read;
}

Read Ahead(CReportLogPrefetch& prefetch, const String& path) {
  Read read;
  EXPECT_TRUE(prefetch.Take(path, read.opened)) << ToUtf8(path);
  if (read.opened != 0) return read;
  StringView line;
  while (prefetch.ReadLine(line)) read.lines.emplace_back(line);
  read.failure = prefetch.Failure();
  return read;
}

std::string Utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

class ReportLogPrefetchTest : public testing::Test {
 protected:
  String File(const std::string& name, const std::string& bytes) {
    return FromUtf8(dir_.Write(name, bytes).string());
  }
  TempDir dir_;
};

// Files of both encodings, lines across block and chunk boundaries, a missing file, an overlong
// line after good ones and an unreadable file: the same lines, openings and failures as read
// directly, file after file.
TEST_F(ReportLogPrefetchTest, SameLinesAndFailuresInPlanOrder) {
  const String longest(kMaxLineUnits + 1, u'x');
  std::vector<String> plan = {
      File("a", Utf16("one\r\ntwo\nthree-is-long\n\nfive\npartial")),
      File("b", "eight\r\r\nbit\n\xE4\xF6\n"),
      FromUtf8(dir_.str() + "/missing"),
      File("c", Utf16("kept\n" + ToUtf8(longest) + "\nnever\n")),
      u"/proc/self/mem",
      File("d", Utf16("after\nthe failures\n")),
  };
  for (const std::size_t block :
       {std::size_t{1}, std::size_t{4}, CReportLogPrefetch::kBlockUnits}) {
    SCOPED_TRACE(testing::Message() << "block=" << block);
    CReportLogPrefetch prefetch(block, 64);
    prefetch.Start(plan);
    for (const String& path : plan) {
      const Read expected = Direct(path);
      const Read got = Ahead(prefetch, path);
      EXPECT_EQ(got.opened, expected.opened) << ToUtf8(path);
      EXPECT_EQ(got.lines, expected.lines) << ToUtf8(path);
      EXPECT_EQ(got.failure, expected.failure) << ToUtf8(path);
    }
    EXPECT_EQ(Direct(plan[3]).failure, kLineTooLong) << "the fixture fails mid-way";
    EXPECT_EQ(Direct(plan[3]).lines, std::vector<String>{u"kept"});
    EXPECT_EQ(Direct(plan[4]).failure, EIO);
  }
}

// Text handed over as read: whatever the reads' sizes, lines split across them, a carriage return
// and its line feed in two reads, surrogate pairs and an odd last byte come out as read directly.
TEST_F(ReportLogPrefetchTest, RawTextSplitAnywhere) {
  auto units = [](const std::string& ascii) { return Utf16(ascii).substr(2); };
  const std::string pair = "\x3D\xD8\x00\xDE";  // U+1F600 as UTF-16LE
  // An odd byte at the end is no unit.
  const std::string text = "\xFF\xFE" + units("ab\r\n") + pair +
                           units("\r\r\nlong line here\n\nx") + pair + units("\n") + "\x41";
  const String path = File("raw", text);
  const Read expected = Direct(path);
  ASSERT_EQ(expected.lines.size(), 5u);
  for (const std::size_t chunk : {1, 2, 3, 5, 7, 64}) {
    SCOPED_TRACE(testing::Message() << "chunk=" << chunk);
    CReportLogPrefetch prefetch(1, chunk);
    prefetch.Start({path});
    const Read got = Ahead(prefetch, path);
    EXPECT_EQ(got.lines, expected.lines);
    EXPECT_EQ(got.failure, 0);
  }
  // An odd last byte 0x0A is the unit 0x000A and ends the last line, read ahead as read directly.
  const String odd = File("odd", "\xFF\xFE" + units("ab\ncd") + "\x0A");
  ASSERT_EQ(Direct(odd).lines, (std::vector<String>{u"ab", u"cd"}));
  for (const std::size_t chunk : {1, 2, 3, 64}) {
    CReportLogPrefetch prefetch(1, chunk);
    prefetch.Start({odd});
    EXPECT_EQ(Ahead(prefetch, odd).lines, (std::vector<String>{u"ab", u"cd"})) << chunk;
  }
}

// A line of a UTF-16LE file comes with its first TABs, wherever the reads split the text (a line
// that began in the block before, or an 8-bit file's line, says they were not looked for).
TEST_F(ReportLogPrefetchTest, LinesComeWithTheirFirstTabs) {
  const std::string text = "none\n\ta\tb\t\r\n" + std::string(12, '\t') +
                           "x\n#1\t2\t3\t4\t5\t6\t7\t8\t9\t10\r\r\n" + "a\t" +
                           std::string(100, 'y') + "\tb\n\n";
  auto expected = [](StringView line) {
    std::vector<std::uint32_t> tabs;
    for (std::size_t i = 0; i < line.size() && tabs.size() < CReportLogPrefetch::kLeadingTabs;
         ++i) {
      if (line[i] == u'\t') tabs.push_back(static_cast<std::uint32_t>(i));
    }
    return tabs;
  };
  const String wide = File("wide", Utf16(text));
  const String narrow = File("narrow", text);
  for (const std::size_t chunk :
       {std::size_t{2}, std::size_t{7}, std::size_t{64}, CReportLogReader::kChunkBytes}) {
    SCOPED_TRACE(testing::Message() << "chunk=" << chunk);
    CReportLogPrefetch prefetch(4, chunk);
    prefetch.Start({wide, narrow});
    for (const String& path : {wide, narrow}) {
      int opened = -1;
      ASSERT_TRUE(prefetch.Take(path, opened));
      ASSERT_EQ(opened, 0);
      StringView line;
      const std::uint32_t* tabs = nullptr;
      int count = 0;
      std::size_t lines = 0;
      std::size_t told = 0;
      while (prefetch.ReadLine(line, tabs, count)) {
        ++lines;
        if (count < 0) continue;
        ++told;
        EXPECT_EQ(std::vector<std::uint32_t>(tabs, tabs + count), expected(line)) << lines;
      }
      EXPECT_EQ(prefetch.Failure(), 0);
      EXPECT_EQ(lines, 6u);
      if (path == narrow) {
        EXPECT_EQ(told, 0u);
      } else if (chunk == CReportLogReader::kChunkBytes) {
        EXPECT_EQ(told, 6u) << "one read: no line began in a block before";
      }
    }
  }
}

// A read that fails mid-file (or at its end) ends the file with that failure, after the whole
// lines before it.
TEST_F(ReportLogPrefetchTest, ReadFailureMidFileStaysAFailure) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\n";
  const String path = File("failing", Utf16(text));
  const std::vector<String> all = Direct(path).lines;
  FileFaultSweep sweep;
  Read got;
  sweep.Run(
      false, [] {},
      [&] {
        CReportLogPrefetch prefetch(1, 16);
        prefetch.Start({path});
        got = Ahead(prefetch, path);
        prefetch.Stop();
      },
      [&](const FileFault& fault) {
        if (fault.Failed("Read")) {
          EXPECT_EQ(got.failure, EIO);
          ASSERT_LE(got.lines.size(), all.size());
          EXPECT_TRUE(std::equal(got.lines.begin(), got.lines.end(), all.begin()));
        } else if (got.opened == 0) {
          EXPECT_EQ(got.lines, all);
          EXPECT_EQ(got.failure, 0);
        }
      });
}

// A file that is not (or no longer) ahead is refused, so that the caller reads it itself; files
// passed over are dropped.
TEST_F(ReportLogPrefetchTest, TakesOnlyFilesAhead) {
  const std::vector<String> plan = {File("a", "1\n"), File("b", "2\n"), File("c", "3\n")};
  CReportLogPrefetch prefetch(1, 1);
  int opened = -1;
  EXPECT_FALSE(prefetch.Take(plan[0], opened)) << "nothing planned";
  prefetch.Start(plan);
  EXPECT_FALSE(prefetch.Take(File("other", "x\n"), opened));
  EXPECT_EQ(Ahead(prefetch, plan[1]).lines, std::vector<String>{u"2"});
  EXPECT_FALSE(prefetch.Take(plan[0], opened)) << "passed over";
  EXPECT_EQ(Ahead(prefetch, plan[2]).lines, std::vector<String>{u"3"});
}

// Giving up while the thread waits for room, mid-file, ends at once; a new plan starts afresh.
TEST_F(ReportLogPrefetchTest, StopsEarly) {
  std::string many;
  for (int i = 0; i < 1000; ++i) many += std::to_string(i) + "\n";
  std::vector<String> plan;
  for (int i = 0; i < 20; ++i) plan.push_back(File("f" + std::to_string(i), many));
  {
    CReportLogPrefetch prefetch(1, 2);
    prefetch.Start(plan);
    int opened = -1;
    ASSERT_TRUE(prefetch.Take(plan[0], opened));
    StringView line;
    ASSERT_TRUE(prefetch.ReadLine(line));
    EXPECT_EQ(String(line), u"0");
    prefetch.Stop();
    EXPECT_FALSE(prefetch.Take(plan[1], opened));
    EXPECT_FALSE(prefetch.ReadLine(line));
    prefetch.Start({plan[5]});
    EXPECT_EQ(Ahead(prefetch, plan[5]).lines.size(), 1000u);
    prefetch.Start(plan);  // left running: the destructor ends it
    ASSERT_TRUE(prefetch.Take(plan[3], opened));
  }
}

}  // namespace
}  // namespace zor::test
