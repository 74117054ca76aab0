#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <string>
#include <vector>

#include "foundation/BaseLineFile.h"
#include "support/TempDir.h"

namespace zor {
namespace {

// UTF-16LE bytes of an ASCII text.
std::string Le(const std::string& text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

const std::string kMark = "\xFF\xFE";

class BaseLineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

  String Name(const std::string& relative) const {
    return FromUtf8((dir_.path() / relative).string());
  }

  // Every line ReadLine hands out until it answers false.
  std::vector<String> ReadAll(const std::string& bytes) {
    dir_.Write("in.txt", bytes);
    CBaseLineFile file;
    file.SetFileName(Name("in.txt"));
    EXPECT_EQ(file.Open(LineFileMode::Read), 0u);
    std::vector<String> lines;
    String line;
    while (file.ReadLine(line)) lines.push_back(line);
    return lines;
  }

  test::TempDir dir_;
  std::string saved_;
};

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<String> lines;
};

TEST_F(BaseLineFileTest, LineRules) {
  const std::string a2045(2045, 'a');
  const std::string a1022(1022, 'a');
  const std::string long5000(5000, 'q');
  const ReadCase cases[] = {
      {"utf16 with mark", kMark + Le("a\r\nb\n"), {u"a", u"b"}},
      {"8-bit tail behind the last LF is no line", "x\r\ny", {u"x"}},
      {"empty line", "\r\n", {u""}},
      {"CR alone ends no line", "a\rb\nc\n", {u"a\rb", u"c"}},
      {"only the CR before the LF is dropped", "a\r\r\n", {u"a\r"}},
      {"empty file", "", {}},
      {"mark only", kMark, {}},
      {"8-bit CR ends a chunk, LF starts the next", a2045 + "\r\nb\n", {FromUtf8(a2045), u"b"}},
      {"utf16 CR ends a chunk, LF starts the next",
       kMark + Le(a1022 + "\r\nb\n"),
       {FromUtf8(a1022), u"b"}},
      {"8-bit line over several chunks", long5000 + "\r\nz\n", {FromUtf8(long5000), u"z"}},
      {"utf16 line over several chunks",
       kMark + Le(long5000 + "\r\nz\r\n"),
       {FromUtf8(long5000), u"z"}},
      {"utf-8 character split by the chunk boundary",
       a2045 + "\xC3\xA9\n",
       {FromUtf8(a2045 + "\xC3\xA9")}},
      {"FE FF is no mark for lines", "\xFE\xFFk\n", {FromUtf8("\xEF\xBF\xBD\xEF\xBF\xBDk")}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.name;
  }
}

TEST_F(BaseLineFileTest, OpenStatuses) {
  CBaseLineFile file;
  EXPECT_EQ(file.Open(LineFileMode::Read), CBaseLineFile::kNoFileName);
  file.SetFileName(Name("missing.txt"));
  EXPECT_EQ(file.Open(LineFileMode::Read), CBaseLineFile::kOpenFailed);
  EXPECT_EQ(file.Open(LineFileMode::ReadWriteExisting), CBaseLineFile::kOpenFailed);
  file.SetFileName(FromUtf8(dir_.str()));
  EXPECT_EQ(file.Open(LineFileMode::Read), CBaseLineFile::kOpenFailed) << "a directory";

  String line;
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_FALSE(file.WriteLine(u"x"));
  file.Close();
  file.Close();  // closing twice is harmless
}

TEST_F(BaseLineFileTest, NewFileGetsMarkAndUtf16Lines) {
  CBaseLineFile file;
  file.SetFileName(Name("new.txt"));
  ASSERT_EQ(file.Open(LineFileMode::WriteCreateAlways), 0u);
  EXPECT_TRUE(file.WriteLine(u"ab"));
  EXPECT_TRUE(file.WriteLine(u"\u00e9"));
  file.Close();
  EXPECT_EQ(test::TempDir::Read(dir_.path() / "new.txt"),
            kMark + Le("ab\r\n") + std::string("\xE9\x00\r\x00\n\x00", 6));
  EXPECT_EQ(ReadAll(test::TempDir::Read(dir_.path() / "new.txt")),
            (std::vector<String>{u"ab", u"\u00e9"}));
}

// Appending to a file that was not read first must keep the file's own encoding.
struct AppendCase {
  const char* name;
  std::string existing;
  std::string expected;
};

TEST_F(BaseLineFileTest, AppendKeepsTheFilesEncoding) {
  const AppendCase cases[] = {
      {"utf16 file", kMark + Le("old\r\n"),
       kMark + Le("old\r\n") + std::string("\xE9\x00", 2) + Le("2\r\n")},
      {"8-bit file", "old\r\n",
       "old\r\n\xC3\xA9"
       "2\r\n"},
      {"8-bit file starting with FE FF", "\xFE\xFF",
       "\xFE\xFF\xC3\xA9"
       "2\r\n"},
      {"empty file", "", kMark + std::string("\xE9\x00", 2) + Le("2\r\n")},
  };
  for (const auto& c : cases) {
    dir_.Write("log.err", c.existing);
    CBaseLineFile file;
    file.SetFileName(Name("log.err"));
    ASSERT_EQ(file.Open(LineFileMode::ReadWriteExisting), 0u) << c.name;
    ASSERT_TRUE(file.SeekToEnd());
    EXPECT_TRUE(file.WriteLine(u"\u00e92")) << c.name;
    file.Close();
    EXPECT_EQ(test::TempDir::Read(dir_.path() / "log.err"), c.expected) << c.name;
  }
}

TEST_F(BaseLineFileTest, WritingAfterReadingUsesTheEncodingRead) {
  dir_.Write("log.err", kMark + Le("one\r\n"));
  CBaseLineFile file;
  file.SetFileName(Name("log.err"));
  ASSERT_EQ(file.Open(LineFileMode::ReadWriteExisting), 0u);
  String line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_EQ(file.EncodingMode(), CBaseLineFile::kUtf16Le);
  EXPECT_TRUE(file.WriteLine(u"two"));
  file.Close();
  EXPECT_EQ(test::TempDir::Read(dir_.path() / "log.err"), kMark + Le("one\r\ntwo\r\n"));
}

class ExposedLineFile : public CBaseLineFile {
 public:
  using CBaseLineFile::BufferCapacity;
};

TEST_F(BaseLineFileTest, BufferGrowsInStepsOf256) {
  // {bytes asked for, capacity afterwards}, applied in order to one object.
  const std::pair<std::uint32_t, std::uint32_t> steps[] = {{0, 2048},    {2046, 2048}, {2047, 2304},
                                                           {2302, 2304}, {2303, 2560}, {100, 2560}};
  ExposedLineFile file;
  for (const auto& [asked, capacity] : steps) {
    ASSERT_TRUE(file.ReserveBuffer(asked));
    EXPECT_EQ(file.BufferCapacity(), capacity) << "asked " << asked;
  }
}

}  // namespace
}  // namespace zor
