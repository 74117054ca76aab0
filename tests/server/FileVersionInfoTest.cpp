/*
 * Checks how FileVersionInfo turns the name-value entries of a version source into texts,
 * four-part version numbers and an error text. Most tests inject FakeVersionSource, whose Read
 * returns preset entries and a preset result and records the path and the number of calls. Each
 * expectation therefore follows from the rows set up before the reader is first used. The reading
 * is expected to happen lazily and once, on the first accessor. A failure is expected to leave
 * every text empty and every number zero. The last test reads a real note from an ELF file,
 * written to a temporary directory, through the system's source.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "foundation/Format.h"
#include "platform/ElfVersionNote.h"
#include "server/FileVersionInfo.h"
#include "support/ElfImage.h"
#include "support/TempDir.h"

namespace zor {
namespace {

using Parts = FileVersionInfo::VersionParts;

// Mask that asks for all five texts. Reader uses it unless a test narrows the request.
constexpr std::uint32_t kAllTexts =
    FileVersionInfo::kFileVersion | FileVersionInfo::kProductVersion |
    FileVersionInfo::kFileDescription | FileVersionInfo::kLegalCopyright |
    FileVersionInfo::kCompanyName;

class FakeVersionSource final : public platform::VersionSource {
 public:
  int rc = 0;
  platform::VersionEntries entries;
  int calls = 0;
  std::string path;

  // Copies the preset entries into out whatever rc is, so a failure row could also carry entries.
  // The path is kept so a test can check what the reader passed on.
  int Read(const std::string& p, platform::VersionEntries& out) override {
    ++calls;
    path = p;
    out = entries;
    return rc;
  }
};

class FileVersionInfoTest : public testing::Test {
 protected:
  // The reader is built against source_, so no file is touched. The UTF-16 path is expected to
  // reach the source as the UTF-8 text checked after the first read.
  FileVersionInfo Reader(std::uint32_t wanted = kAllTexts) {
    return FileVersionInfo(u"/opt/talvo/zormonitor", wanted, &source_);
  }
  FakeVersionSource source_;
};

TEST_F(FileVersionInfoTest, ReadsTheWantedTexts) {
  // The description arrives as UTF-8 bytes and is expected back in its UTF-16 form.
  source_.entries = {{"FileVersion", "1.0.0.100"},
                     {"ProductVersion", "2.5"},
                     {"FileDescription", "Monitor \xc3\xa4"},
                     {"CompanyName", "TALVO"},
                     {"LegalCopyright", "(C) TALVO"}};
  FileVersionInfo all = Reader();
  EXPECT_EQ(all.FileVersion(), u"1.0.0.100");
  EXPECT_EQ(all.ProductVersion(), u"2.5");
  EXPECT_EQ(all.FileDescription(), u"Monitor \u00e4");
  EXPECT_EQ(all.CompanyName(), u"TALVO");
  EXPECT_EQ(all.LegalCopyright(), u"(C) TALVO");
  // ProductVersion "2.5" has only two parts, so the missing third and fourth are expected as
  // zeros. ShortVersion keeps the first three parts of the file version.
  EXPECT_EQ(all.FileVersionParts(), (Parts{1, 0, 0, 100}));
  EXPECT_EQ(all.ProductVersionParts(), (Parts{2, 5, 0, 0}));
  EXPECT_EQ(all.ShortVersion(), u"1.0.0");
  EXPECT_EQ(all.ErrorText(), u"");
  EXPECT_EQ(source_.path, "/opt/talvo/zormonitor");

  // Texts not asked for stay empty, and so do their numbers.
  FileVersionInfo fileOnly = Reader(FileVersionInfo::kFileVersion);
  EXPECT_EQ(fileOnly.FileVersion(), u"1.0.0.100");
  EXPECT_EQ(fileOnly.ProductVersion(), u"");
  EXPECT_EQ(fileOnly.FileDescription(), u"");
  EXPECT_EQ(fileOnly.CompanyName(), u"");
  EXPECT_EQ(fileOnly.LegalCopyright(), u"");
  EXPECT_EQ(fileOnly.ProductVersionParts(), (Parts{0, 0, 0, 0}));
}

TEST_F(FileVersionInfoTest, SplitsVersionTexts) {
  struct Row {
    const char* text;
    Parts parts;
    const char16_t* shortVersion;
  };
  const Row rows[] = {
      {"3.1", {3, 1, 0, 0}, u"3.1.0"},
      {"1.0.0.100", {1, 0, 0, 100}, u"1.0.0"},
      {"3..1.", {3, 1, 0, 0}, u"3.1.0"},
      {"..7", {7, 0, 0, 0}, u"7.0.0"},
      {"1.2.3.4.5", {1, 2, 3, 4}, u"1.2.3"},
      {"", {0, 0, 0, 0}, u"0.0.0"},
      {"10b.x.2", {10, 0, 2, 0}, u"10.0.2"},
      {"4294967295.99999999999.2", {0xFFFFFFFF, 0xFFFFFFFF, 2, 0}, u"4294967295.4294967295.2"},
  };
  for (const Row& row : rows) {
    // Both texts get the same row, so the file and product numbers are held to one splitting rule.
    source_.entries = {{"FileVersion", row.text}, {"ProductVersion", row.text}};
    FileVersionInfo info = Reader();
    EXPECT_EQ(info.FileVersionParts(), row.parts) << row.text;
    EXPECT_EQ(info.ProductVersionParts(), row.parts) << row.text;
    EXPECT_EQ(info.ShortVersion(), row.shortVersion) << row.text;
  }
}

TEST_F(FileVersionInfoTest, Failures) {
  struct Row {
    int rc;
    platform::VersionEntries entries;
    String error;
  };
  // ENOENT and the source's own absent and bad-format results are all expected as "gp=" followed
  // by the number. No-memory gets a text of its own. A successful read with no entries still
  // counts as a failure.
  const Row rows[] = {
      {ENOENT, {}, u"gp=2"},
      {platform::kVersionAbsent, {}, Format(u"gp=%d", platform::kVersionAbsent)},
      {platform::kVersionBadFormat, {}, Format(u"gp=%d", platform::kVersionBadFormat)},
      {platform::kVersionNoMemory, {}, u"nomem=12"},
      {0, {}, u"vqvt=2"},
  };
  for (const Row& row : rows) {
    source_.rc = row.rc;
    source_.entries = row.entries;
    FileVersionInfo info = Reader();
    EXPECT_EQ(info.ErrorText(), row.error) << row.rc;
    EXPECT_EQ(info.FileVersion(), u"") << row.rc;
    EXPECT_EQ(info.FileDescription(), u"") << row.rc;
    EXPECT_EQ(info.FileVersionParts(), (Parts{0, 0, 0, 0})) << row.rc;
    EXPECT_EQ(info.ShortVersion(), u"0.0.0") << row.rc;
    // The failed read still counts as done, which is what stops a retry in the next test.
    EXPECT_TRUE(info.IsRead());
  }
}

TEST_F(FileVersionInfoTest, ReadsOnceOnFirstUse) {
  source_.rc = ENOENT;
  // Construction alone must not call the source; the first accessor triggers the one read.
  FileVersionInfo info = Reader();
  EXPECT_FALSE(info.IsRead());
  EXPECT_EQ(source_.calls, 0);
  EXPECT_EQ(info.ErrorText(), u"gp=2");
  EXPECT_TRUE(info.IsRead());
  // A failed read is not repeated, even when the file has appeared since.
  source_.rc = 0;
  source_.entries = {{"FileVersion", "1.2"}};
  EXPECT_EQ(info.FileVersion(), u"");
  EXPECT_EQ(info.ShortVersion(), u"0.0.0");
  EXPECT_EQ(source_.calls, 1);
}

TEST_F(FileVersionInfoTest, DescriptionFromStringIdOrText) {
  source_.entries = {{"FileDescription", "ZorMonitor"}};
  FileVersionInfo info = Reader();
  EXPECT_EQ(info.Description(), u"ZorMonitor");

  std::uint32_t askedId = 0;
  // With a string id set, Description asks the loader for that id when it is called and appends "
  // x64" to the returned text. It does not use FileDescription in that case.
  info.SetDescriptionId(4711, [&](std::uint32_t id) {
    askedId = id;
    return String(u"ZOR Monitor");
  });
  EXPECT_EQ(info.Description(), u"ZOR Monitor x64");
  EXPECT_EQ(askedId, 4711u);

  // An empty loaded text gives an empty description, with no suffix and no fallback to
  // FileDescription.
  info.SetDescriptionId(4712, [](std::uint32_t) { return String(); });
  EXPECT_EQ(info.Description(), u"");

  // Id 0 with no loader goes back to the file's own description.
  info.SetDescriptionId(0, nullptr);
  EXPECT_EQ(info.Description(), u"ZorMonitor");
}

// The system's source reads the version note of an executable file.
TEST(FileVersionInfoFileTest, ReadsTheNoteOfAnExecutable) {
  test::TempDir dir;
  // The length is passed explicitly because the note text holds NUL separators, where a plain C
  // string would stop. The three entries take 16 + 25 + 27 bytes, which makes 68.
  const std::string desc("FileVersion=3.1\0ProductVersion=3.1.2.300\0FileDescription=ZorMonitor\0",
                         68);
  // A filler .text section plus the version note section, whose note has owner "ZOR" and type 1.
  test::ElfImage image({{".text", SHT_PROGBITS, std::string(16, '\xc3')},
                        {platform::kVersionNoteSection, SHT_NOTE, test::ElfNote("ZOR", 1, desc)}});
  String path = FromUtf8(dir.Write("zormonitor", image.bytes()).string());

  // No source is passed, so this reader goes through the system's note reader.
  FileVersionInfo info(path, kAllTexts);
  EXPECT_EQ(info.ErrorText(), u"");
  EXPECT_EQ(info.FileVersionParts(), (Parts{3, 1, 0, 0}));
  EXPECT_EQ(info.ShortVersion(), u"3.1.0");
  EXPECT_EQ(info.ProductVersionParts(), (Parts{3, 1, 2, 300}));
  EXPECT_EQ(info.FileDescription(), u"ZorMonitor");
  EXPECT_EQ(info.CompanyName(), u"");

  // A path that does not exist gives the same ENOENT text as the fake does.
  FileVersionInfo missing(FromUtf8((dir.path() / "missing").string()), kAllTexts);
  EXPECT_EQ(missing.ErrorText(), u"gp=2");
  EXPECT_EQ(missing.FileVersion(), u"");
}

}  // namespace
}  // namespace zor
