// The fast log line reader hands out the same lines as the line file, in both encodings, for
// lines of every length and chunk boundaries anywhere.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/BaseLineFile.h"
#include "reporting/ReportLogReader.h"
#include "support/TempDir.h"

namespace zor::test {
namespace {

std::vector<String> ReadAll(CReportLogReader& reader, const std::string& path) {
  std::vector<String> lines;
  if (!reader.Open(FromUtf8(path))) return lines;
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
  };
  for (const Case& c : cases) {
    const auto path = dir.Write(c.name, c.bytes);
    EXPECT_EQ(ReadAll(reader, path.string()), c.lines) << c.name;
  }
  EXPECT_FALSE(reader.Open(u"/nonexistent/file"));
  EXPECT_FALSE(reader.Open(FromUtf8(dir.str())));
  String line;
  EXPECT_FALSE(reader.ReadLine(line));
}

}  // namespace
}  // namespace zor::test
