/*
 * Checks CBOMLittleEndianFile, which loads a server file's text from UTF-16 with either byte-order
 * mark or from 8-bit text, answers value lookups by section and key, and replaces the file with
 * UTF-16LE behind a mark. Open(true) must succeed before Load fills Content; GetValue answers
 * after Open(true) alone. Open(false), Write and Close replace the file's content. Failures come
 * back as the errno folded by ErrnoResult, and a failed step leaves no text loaded.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "foundation/BOMLittleEndianFile.h"
#include "support/FileFaultSweep.h"
#include "support/TempDir.h"

namespace zor {
namespace {

// Low byte first for each unit, so u'ö' (0x00F6) gives F6 00.
std::string Le(StringView text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

std::string Be(StringView text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

// ORs the errno value into the low bits of a fixed high pattern, giving the value Open and Load
// return on that error.
constexpr std::int32_t ErrnoResult(int error) {
  return static_cast<std::int32_t>(0x80070000u | static_cast<std::uint32_t>(error));
}

class BOMLittleEndianFileTest : public ::testing::Test {
 protected:
  String Name(const std::string& relative) const {
    return FromUtf8((dir_.path() / relative).string());
  }
  // EXPECT rather than ASSERT so a failed step is reported and whatever Content holds is still
  // returned for comparison.
  String Load(const std::string& bytes) {
    dir_.Write("srv.qrv", bytes);
    CBOMLittleEndianFile file(Name("srv.qrv"));
    EXPECT_EQ(file.Open(true), 0);
    EXPECT_EQ(file.Load(), 0);
    return file.Content();
  }

  test::TempDir dir_;
};

TEST_F(BOMLittleEndianFileTest, LoadsEveryEncodingAsTheSameText) {
  const String text = u"[RdsServer]\r\nNetworkAddress=h\u00f6st\r\n";
  EXPECT_EQ(Load("\xFF\xFE" + Le(text)), text);
  EXPECT_EQ(Load("\xFE\xFF" + Be(text)), text) << "big-endian";
  // Loading stops at the first zero unit in either byte order, so the text after it is dropped.
  EXPECT_EQ(Load("\xFF\xFE" + Le(u"ab") + std::string(2, '\0') + Le(u"cd")), u"ab")
      << "cut at a zero unit";
  EXPECT_EQ(Load("\xFE\xFF" + Be(u"ab") + std::string(2, '\0') + Be(u"cd")), u"ab");
  EXPECT_EQ(Load("[S]\r\nK=v\r\n"), u"[S]\r\nK=v\r\n") << "8-bit";
  // 8-bit text is in the installation's code page (Windows-1252 unless set otherwise).
  EXPECT_EQ(Load("[S]\r\nK=M\xFCller\r\n"), u"[S]\r\nK=M\u00fcller\r\n");
  EXPECT_EQ(Load(""), u"");
}

TEST_F(BOMLittleEndianFileTest, LoadWithoutOpenFileDoesNothing) {
  CBOMLittleEndianFile file(Name("missing.qrv"));
  // A failed Open leaves the object usable: Load still returns 0, the content stays empty and
  // GetValue leaves its output as it was.
  EXPECT_EQ(file.Open(true), ErrnoResult(ENOENT));
  EXPECT_EQ(file.Load(), 0);
  EXPECT_TRUE(file.Content().empty());
  String out = u"kept";
  file.GetValue(u"S", u"K", out);
  EXPECT_EQ(out, u"kept");
}

// A FIFO or device in a server file's place is refused at once, never waited on.
TEST_F(BOMLittleEndianFileTest, FifoIsRefusedWithoutWaiting) {
  const std::string fifo = (dir_.path() / "SRV-FIFO.QRV").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CBOMLittleEndianFile file(FromUtf8(fifo));
  // Open refuses a FIFO with EINVAL rather than blocking until a writer appears, and a directory
  // with EISDIR.
  EXPECT_EQ(file.Open(true), ErrnoResult(EINVAL));
  CBOMLittleEndianFile directory(FromUtf8(dir_.str()));
  EXPECT_EQ(directory.Open(true), ErrnoResult(EISDIR));
}

struct LookupCase {
  const char* name;
  String content;
  String section;
  String key;
  String expected;  // kUnchanged when nothing is found
};

// Sentinel placed in the output before each lookup, so a lookup that finds nothing is told apart
// from one that finds an empty value.
const String kUnchanged = u"<unchanged>";

TEST_F(BOMLittleEndianFileTest, GetValueBySectionAndKey) {
  const LookupCase cases[] = {
      {"leading blank stays, trailing goes", u"[S]\r\nK= v \r\n[T]\r\nK=w\r\n", u"S", u"K", u" v"},
      {"section missing", u"[T]\r\nK=w\r\n", u"S", u"K", kUnchanged},
      {"key only in a later section", u"[S]\r\nA=1\r\n[T]\r\nK=w\r\n", u"S", u"K", kUnchanged},
      {"a [ inside a value belongs to it", u"[S]\r\nK=a[b]\r\n", u"S", u"K", u"a[b]"},
      {"an IPv6 address with its port", u"[S]\r\nK=[::1]:47110\r\n[T]\r\nK=w\r\n", u"S", u"K",
       u"[::1]:47110"},
      {"a section begins only at a line's start", u"[S]\r\nA=[T]\r\nK=1\r\n", u"S", u"K", u"1"},
      {"another key ending in the key answers", u"[S]\r\nXK=1\r\nK=2\r\n", u"S", u"K", u"1"},
      {"case matters", u"[s]\r\nK=1\r\n", u"S", u"K", kUnchanged},
      {"value at the end of the text", u"[S]\r\nK=v", u"S", u"K", u"v"},
      {"empty value", u"[S]\r\nK=\r\nL=1\r\n", u"S", u"K", u""},
      {"LF line ends", u"[S]\nK=v \n", u"S", u"K", u"v"},
      {"second section", u"[S]\r\nK=1\r\n[T]\r\nK=2\r\n", u"T", u"K", u"2"},
  };
  for (const auto& c : cases) {
    // The same file is rewritten for each case as marked UTF-16LE, and a new object opens it, so
    // no case sees the previous one's text.
    dir_.Write("srv.qrv", "\xFF\xFE" + Le(c.content));
    CBOMLittleEndianFile file(Name("srv.qrv"));
    ASSERT_EQ(file.Open(true), 0);
    String out = kUnchanged;
    file.GetValue(c.section, c.key, out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST_F(BOMLittleEndianFileTest, WriteReplacesTheFileWithMarkedUtf16) {
  // Old content longer than the new text shows that no tail of it survives the replacement.
  dir_.Write("srv.qrv", std::string(100, 'x'));
  {
    CBOMLittleEndianFile file(Name("srv.qrv"));
    ASSERT_EQ(file.Open(false), 0);
    EXPECT_EQ(file.Write(u"[RdsServer]\r\n"), 0);
    EXPECT_EQ(file.Write(u"NetworkAddress=\u00e9\r\n"), 0);
    EXPECT_EQ(file.Close(), 0);
  }
  EXPECT_EQ(test::TempDir::Read(dir_.path() / "srv.qrv"),
            "\xFF\xFE" + Le(u"[RdsServer]\r\nNetworkAddress=\u00e9\r\n"));
  // Nothing but the file itself is left in its folder.
  int entries = 0;
  // Only one entry remains, so no temporary file is left next to the replaced one.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++entries;
  EXPECT_EQ(entries, 1);

  CBOMLittleEndianFile reader(Name("srv.qrv"));
  ASSERT_EQ(reader.Open(true), 0);
  String out;
  reader.GetValue(u"RdsServer", u"NetworkAddress", out);
  EXPECT_EQ(out, u"\u00e9");
}

TEST_F(BOMLittleEndianFileTest, ReadOnlyFileIsNotReplaced) {
  const auto path = dir_.Write("srv.qrv", "old");
  // With mode 0444, Open(false) fails with EACCES and the old content stays; a missing folder and
  // an empty name both give ENOENT.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  CBOMLittleEndianFile file(Name("srv.qrv"));
  EXPECT_EQ(file.Open(false), ErrnoResult(EACCES));
  EXPECT_EQ(test::TempDir::Read(path), "old");

  CBOMLittleEndianFile elsewhere(Name("no/such/dir/srv.qrv"));
  EXPECT_EQ(elsewhere.Open(false), ErrnoResult(ENOENT));
  CBOMLittleEndianFile unnamed(u"");
  EXPECT_EQ(unnamed.Open(false), ErrnoResult(ENOENT));
}

TEST_F(BOMLittleEndianFileTest, ReplacementKeepsThePermissions) {
  const auto path = dir_.Write("srv.qrv", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  CBOMLittleEndianFile file(Name("srv.qrv"));
  ASSERT_EQ(file.Open(false), 0);
  file.Write(u"new");
  ASSERT_EQ(file.Close(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The replaced file keeps the 0640 mode of the file it replaces.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Loading with any one file call failed, or every call from one on: the whole text, or an error
// with nothing loaded; a failed read is never taken for a shorter file.
TEST_F(BOMLittleEndianFileTest, AFailedFileCallLoadsNothing) {
  const String text = u"[RdsServer]\r\nNetworkAddress=srv01\r\n";
  dir_.Write("srv.qrv", "\xFF\xFE" + Le(text));
  for (const bool persistent : {false, true}) {
    test::FileFaultSweep sweep;
    std::int32_t status = 0;
    String content;
    // The sweep runs the body with each file call failing in turn; the empty lambda means no
    // preparation is needed between runs.
    sweep.Run(
        persistent, [] {},
        [&] {
          CBOMLittleEndianFile file(Name("srv.qrv"));
          status = file.Open(true);
          if (status == 0) status = file.Load();
          content = file.Content();
        },
        [&](const test::FileFault& fault) {
          // Either the whole text was loaded, or the injected fault was reached, its errno is the
          // status and nothing was loaded.
          if (status == 0) {
            EXPECT_EQ(content, text);
          } else {
            EXPECT_TRUE(fault.reached);
            EXPECT_EQ(status, ErrnoResult(fault.error));
            EXPECT_EQ(content, u"");
          }
        });
  }
}

}  // namespace
}  // namespace zor
