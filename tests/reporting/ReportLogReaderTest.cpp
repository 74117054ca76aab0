// The fast log line reader hands out the same lines as the line file, in both encodings, for
// lines of every length and chunk boundaries anywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "foundation/BaseLineFile.h"
#include "foundation/CodePage.h"
#include "reporting/ReportLogReader.h"
#include "support/TempDir.h"

namespace zor::test {
namespace {

std::vector<String> ReadAll(CReportLogReader& reader, const std::string& path) {
  std::vector<String> lines;
  if (reader.Open(FromUtf8(path)) != 0) return lines;
  String line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

std::vector<String> ReadWithLineFile(const std::string& path) {
  CBaseLineFile file;
  file.SetFileName(FromUtf8(path));
  std::vector<String> lines;
  if (file.Open(LineFileMode::Read) != 0) return lines;
  String line;
  while (file.ReadLine(line)) lines.push_back(line);
  return lines;
}

std::string Encode(const String& text, bool utf16) {
  if (!utf16) return ToUtf8(text);
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

TEST(ReportLogReaderTest, ReadsAsTheLineFileDoes) {
  TempDir dir;
  CReportLogReader reader;  // one reader for every file, as the engine keeps it
  for (const bool utf16 : {true, false}) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::Message() << "utf16=" << utf16 << " seed=" << seed);
      std::mt19937 random(seed);
      std::string bytes = utf16 ? "\xFF\xFE" : "";
      // Short, empty and very long lines (beyond both readers' buffers), LF or CR LF, with
      // TABs and text behind the last line feed.
      const int count = 50 + static_cast<int>(random() % 300);
      for (int i = 0; i < count; ++i) {
        std::size_t length = random() % 40 == 0 ? random() % 300000 : random() % 200;
        if (random() % 10 == 0) length = 0;
        String line;
        for (std::size_t k = 0; k < length; ++k) {
          const unsigned pick = random() % 40;
          line.push_back(pick == 0            ? u'\t'
                         : pick == 1 && utf16 ? u'\u00e9'
                         : pick == 2 && utf16 ? u'\u0a0d'
                                              : static_cast<char16_t>(u'#' + pick));
        }
        bytes += Encode(line + (random() % 2 == 0 ? u"\r\n" : u"\n"), utf16);
      }
      bytes += Encode(u"tail without line feed", utf16);
      const auto path = dir.Write("log" + std::to_string(seed) + (utf16 ? "w" : "a"), bytes);
      const std::vector<String> expected = ReadWithLineFile(path.string());
      ASSERT_EQ(expected.size(), static_cast<std::size_t>(count));
      EXPECT_EQ(ReadAll(reader, path.string()), expected);
    }
  }
}

TEST(ReportLogReaderTest, EdgeFiles) {
  TempDir dir;
  CReportLogReader reader;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<String> lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"mark only", "\xFF\xFE", {}},
      {"one byte", "x", {}},
      {"utf16",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0b\0\n\0",
                   12),
       {u"a", u"b"}},
      {"8-bit", "x\r\ny", {u"x"}},
      {"empty lines", "\r\n\n", {u"", u""}},
      // 0x0A00 is a code unit, not a line feed.
      {"odd unit", std::string("\xFF\xFE\x0A\x0A\x0A\x00", 6), {u"\u0a0a"}},
      // A lone last byte 0x0A of UTF-16 text is the unit 0x000A: the zero bytes the line file
      // stores behind the data complete it, and it ends the last line.
      {"odd length ending in 0A",
       std::string("\xFF\xFE"
                   "a\0\n\0b\0\n",
                   9),
       {u"a", u"b"}},
      {"odd length ending in 0A alone", std::string("\xFF\xFE\n", 3), {u""}},
      {"odd length ending in another byte",
       std::string("\xFF\xFE"
                   "a\0\n\0b\0c",
                   9),
       {u"a"}},
      {"8-bit is Windows-1252", "M\xFCller\r\n", {u"M\u00fcller"}},
  };
  for (const Case& c : cases) {
    const auto path = dir.Write(c.name, c.bytes);
    EXPECT_EQ(ReadAll(reader, path.string()), c.lines) << c.name;
    EXPECT_EQ(reader.Failure(), 0) << c.name;
  }
  EXPECT_EQ(reader.Open(u"/nonexistent/file"), ENOENT);
  EXPECT_EQ(reader.Open(FromUtf8(dir.str())), EISDIR);
  String line;
  EXPECT_FALSE(reader.ReadLine(line));
  // A FIFO is refused at once rather than waited on for a writer.
  const std::string fifo = dir.str() + "/fifo.rlog";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(reader.Open(FromUtf8(fifo)), kNotRegularFile);
}

// Reads of every size from one byte up put the chunk boundaries at every place of the file, CR
// runs, UTF-16 units and 8-bit characters included: the lines stay the same.
TEST(ReportLogReaderTest, LinesDoNotDependOnChunkBoundaries) {
  TempDir dir;
  const std::vector<String> lines = {u"#1\tM\u00fcller\tx", u"", u"a\rb", u"last\t"};
  const std::vector<String> terminators = {u"\r\r\n", u"\n", u"\r\n", u"\r\r\r\n"};
  for (const bool utf16 : {false, true}) {
    std::string bytes = utf16 ? "\xFF\xFE" : "";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const String text = lines[i] + terminators[i];
      bytes += utf16 ? Encode(text, true) : ToEightBit(text);
    }
    const auto path = dir.Write(utf16 ? "w.rlog" : "a.rlog", bytes);
    EXPECT_EQ(ReadWithLineFile(path.string()), lines) << "utf16=" << utf16;
    for (std::size_t chunk = 1; chunk <= bytes.size() + 1; ++chunk) {
      CReportLogReader reader(chunk);
      EXPECT_EQ(ReadAll(reader, path.string()), lines) << "utf16=" << utf16 << " chunk=" << chunk;
    }
  }
}

// An overlong line or a failed read ends the reading with a failure, never as the end of the
// file; a line of the greatest length is still read.
TEST(ReportLogReaderTest, BrokenFilesAreFailures) {
  TempDir dir;
  CReportLogReader reader;
  for (const bool utf16 : {false, true}) {
    SCOPED_TRACE(testing::Message() << "utf16=" << utf16);
    const std::string mark = utf16 ? "\xFF\xFE" : "";
    const String longest(kMaxLineUnits, u'x');
    auto path = dir.Write("longest", mark + Encode(u"first\r\n" + longest + u"\nafter\n", utf16));
    EXPECT_EQ(ReadAll(reader, path.string()).size(), 3u);
    EXPECT_EQ(reader.Failure(), 0);
    path = dir.Write("over", mark + Encode(u"first\r\n" + longest + u"\r\nafter\n", utf16));
    EXPECT_EQ(ReadAll(reader, path.string()), std::vector<String>{u"first"});
    EXPECT_EQ(reader.Failure(), kLineTooLong);
    String line;
    EXPECT_FALSE(reader.ReadLine(line)) << "the failure stays";
    // No line feed at all, as in /dev/zero.
    path = dir.Write("nolf", mark + Encode(String(3 * kMaxLineUnits, u'z'), utf16));
    EXPECT_EQ(ReadAll(reader, path.string()), std::vector<String>{});
    EXPECT_EQ(reader.Failure(), kLineTooLong);
  }
  // A regular file whose reading fails at its start: the process's own memory.
  EXPECT_EQ(ReadAll(reader, "/proc/self/mem"), std::vector<String>{});
  EXPECT_EQ(reader.Failure(), EIO);
}

}  // namespace
}  // namespace zor::test
