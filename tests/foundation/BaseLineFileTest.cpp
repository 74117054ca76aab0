#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <string>
#include <vector>

#include "foundation/BaseLineFile.h"
#include "foundation/CodePage.h"
#include "support/FileFaultSweep.h"
#include "support/ScopedCodePage.h"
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

// UTF-16LE bytes of a text.
std::string Le(const String& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The process locale is UTF-8 throughout, as on any Linux desktop: 8-bit text must follow the
// installation's code page all the same.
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

  // Every line ReadLine hands out until it answers false; failure gets ReadFailure then.
  std::vector<String> ReadAll(const std::string& bytes, int* failure = nullptr) {
    dir_.Write("in.txt", bytes);
    CBaseLineFile file;
    file.SetFileName(Name("in.txt"));
    EXPECT_EQ(file.Open(LineFileMode::Read), 0u);
    std::vector<String> lines;
    String line;
    while (file.ReadLine(line)) lines.push_back(line);
    if (failure != nullptr) *failure = file.ReadFailure();
    EXPECT_FALSE(file.ReadLine(line)) << "an end stays an end";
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
      {"every CR before the LF is dropped", "a\r\r\nb\r\r\r\n", {u"a", u"b"}},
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
      {"8-bit text is Windows-1252", "M\xFCller\r\n\x80\n", {u"M\u00fcller", u"\u20ac"}},
      {"FE FF is no mark for lines", "\xFE\xFFk\n", {u"\u00fe\u00ffk"}},
      // The zero bytes behind the data must not make a lone last byte 0x0A a line feed.
      {"utf16 of odd length ending in 0A", kMark + Le("a\r\nb") + "\n", {u"a"}},
      {"utf16 mark and a lone 0A", kMark + "\n", {}},
  };
  for (const auto& c : cases) {
    int failure = -100;
    EXPECT_EQ(ReadAll(c.bytes, &failure), c.lines) << c.name;
    EXPECT_EQ(failure, 0) << c.name << ": the end of the file is no failure";
  }
}

TEST_F(BaseLineFileTest, EightBitTextFollowsTheChosenCodePage) {
  {
    test::ScopedCodePage page(u"UTF-8");
    const std::string a2045(2045, 'a');
    // A character whose bytes the chunk boundary splits still reads as one.
    EXPECT_EQ(ReadAll(a2045 + "\xC3\xA9\n"), (std::vector<String>{FromUtf8(a2045 + "\xC3\xA9")}));
  }
  {
    test::ScopedCodePage page(u"CP850");
    EXPECT_EQ(ReadAll("M\x81ller\n"), (std::vector<String>{u"M\u00fcller"}));
  }
}

// Carriage returns before a line feed go, however the chunks of the file (2046 bytes) divide
// them: the terminator is put at every place around the first chunk's end.
TEST_F(BaseLineFileTest, CarriageReturnsAtEveryChunkBoundary) {
  for (const bool utf16 : {false, true}) {
    // The first chunk holds 2046 bytes: 2046 8-bit characters, or 1023 units behind the mark.
    const std::size_t chunkUnits = utf16 ? 1023 : 2046;
    for (std::size_t pad = chunkUnits - 5; pad <= chunkUnits + 1; ++pad) {
      for (const char* terminator : {"\r\n", "\r\r\n", "\r\r\r\n", "\n"}) {
        const String padding(pad, u'p');
        const String text = padding + FromUtf8(terminator) + u"x\tlast\r\r\n";
        const std::string bytes = utf16 ? kMark + Le(text) : ToUtf8(text);
        EXPECT_EQ(ReadAll(bytes), (std::vector<String>{padding, u"x\tlast"}))
            << "utf16=" << utf16 << " pad=" << pad << " CRs=" << std::string(terminator).size() - 1;
      }
    }
  }
}

// A line longer than any log line is a failure, not the end of the file: the lines before it come,
// then the reading stops with kLineTooLong. A line of the greatest length is still read (the
// bound counts what comes before the line feed, carriage returns included).
TEST_F(BaseLineFileTest, OverlongLineIsAFailure) {
  for (const bool utf16 : {false, true}) {
    auto encode = [utf16](const std::string& text) { return utf16 ? Le(text) : text; };
    const std::string mark = utf16 ? kMark : "";
    const std::string longest(kMaxLineUnits, 'x');
    int failure = -100;
    EXPECT_EQ(ReadAll(mark + encode("first\r\n" + longest + "\nafter\n"), &failure).size(), 3u);
    EXPECT_EQ(failure, 0);
    EXPECT_EQ(ReadAll(mark + encode("first\r\n" + longest + "\r\nafter\n"), &failure),
              std::vector<String>{u"first"});
    EXPECT_EQ(failure, kLineTooLong) << "utf16=" << utf16;
    // A file without any line feed (as /dev/zero would be) ends in the same failure.
    EXPECT_EQ(ReadAll(mark + encode(std::string(3 * kMaxLineUnits, 'z')), &failure),
              std::vector<String>{});
    EXPECT_EQ(failure, kLineTooLong) << "utf16=" << utf16;
  }
}

// A read the system refuses is a failure with its errno, not the end of the file.
TEST_F(BaseLineFileTest, ReadErrorIsAFailure) {
  // A regular file of the system whose reading at offset 0 fails: the process's own memory.
  CBaseLineFile file;
  file.SetFileName(u"/proc/self/mem");
  ASSERT_EQ(file.Open(LineFileMode::Read), 0u);
  String line;
  EXPECT_FALSE(file.ReadLine(line));
  EXPECT_EQ(file.ReadFailure(), EIO);
}

// A FIFO in the file's place is refused at once, for reading and writing alike; nothing waits for
// a writer or a reader that never comes.
TEST_F(BaseLineFileTest, FifoIsRefusedWithoutWaiting) {
  const std::string fifo = (dir_.path() / "fifo.rlog").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const LineFileMode mode :
       {LineFileMode::Read, LineFileMode::ReadWriteExisting, LineFileMode::WriteCreateAlways}) {
    CBaseLineFile file;
    file.SetFileName(FromUtf8(fifo));
    EXPECT_EQ(file.Open(mode), CBaseLineFile::kOpenFailed);
    EXPECT_EQ(file.OpenError(), mode == LineFileMode::WriteCreateAlways ? ENXIO : kNotRegularFile);
    EXPECT_FALSE(file.IsOpen());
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
       "old\r\n\xE9"
       "2\r\n"},
      {"8-bit file starting with FE FF", "\xFE\xFF",
       "\xFE\xFF\xE9"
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

// Reading with any one file call failed, or every call from one on: the lines handed out are the
// file's own, in order, and reading ends at the end of the file or with the failure, never at a
// failure taken for the end.
TEST_F(BaseLineFileTest, AFailedFileCallEndsReadingAsAFailure) {
  std::vector<String> expected;
  std::string bytes = kMark;
  for (int i = 0; i < 300; ++i) {
    expected.push_back(FromUtf8("line " + std::to_string(i)));
    bytes += Le(expected.back() + u"\r\n");
  }
  dir_.Write("in.txt", bytes);
  for (const bool persistent : {false, true}) {
    test::FileFaultSweep sweep;
    std::vector<String> lines;
    int failure = 0;
    bool opened = false;
    const int calls = sweep.Run(
        persistent, [&] { lines.clear(); },
        [&] {
          CBaseLineFile file;
          file.SetFileName(Name("in.txt"));
          opened = file.Open(LineFileMode::Read) == CBaseLineFile::kOk;
          String line;
          while (opened && file.ReadLine(line)) lines.push_back(line);
          failure = file.ReadFailure();
        },
        [&](const test::FileFault& fault) {
          ASSERT_LE(lines.size(), expected.size());
          for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], expected[i]) << i;
          if (opened && failure == 0) {
            EXPECT_EQ(lines.size(), expected.size());
          } else {
            EXPECT_TRUE(fault.reached);
            if (opened) {
              EXPECT_EQ(failure, fault.error);
            }
          }
        });
    EXPECT_GT(calls, 5) << "the file is read in chunks";
  }
}

// Writing with any one file call failed, or every call from one on: the file holds the lines
// reported written, in order, and a UTF-16 line never goes in without the byte-order mark.
TEST_F(BaseLineFileTest, AFailedFileCallNeverLeavesALineWithoutItsMark) {
  const String lines[] = {u"ab", u"cd"};
  for (const bool persistent : {false, true}) {
    test::FileFaultSweep sweep;
    std::vector<bool> written;
    sweep.Run(
        persistent,
        [&] {
          dir_.Write("new.txt", "");
          written.clear();
        },
        [&] {
          CBaseLineFile file;
          file.SetFileName(Name("new.txt"));
          if (file.Open(LineFileMode::WriteCreateAlways) != CBaseLineFile::kOk) return;
          for (const String& line : lines) written.push_back(file.WriteLine(line));
        },
        [&](const test::FileFault& fault) {
          std::string body;
          for (std::size_t i = 0; i < written.size(); ++i) {
            if (written[i]) body += Le(lines[i] + u"\r\n");
          }
          const std::string now = test::TempDir::Read(dir_.path() / "new.txt");
          if (body.empty()) {
            EXPECT_TRUE(now.empty() || now == kMark) << now.size() << " bytes";
          } else {
            EXPECT_EQ(now, kMark + body);
          }
          if (!fault.reached) {
            EXPECT_EQ(written, std::vector<bool>(std::size(lines), true));
          }
        });
  }
}

}  // namespace
}  // namespace zor
