/*
 * Tests CLITFile, which reads the installation's name table TalvoCommon.LIT and maps system and
 * module numbers to names. Load finds the file through the location kOvkInstallCommonRoot, which
 * resolves through an in-memory registry pointing at a temporary folder, while LoadImage parses
 * bytes handed to it directly. The tests cover lookups with numbered placeholders and reading the
 * file only once. They also check that a missing file, a FIFO or damaged content is refused, that
 * names are decoded in the code page, and how the checksum is computed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <filesystem>
#include <span>
#include <string>

#include "app/LITFile.h"
#include "platform/MemoryRegistry.h"
#include "server/RegistryInstallDirectories.h"
#include "support/NameTableImage.h"
#include "support/ScopedCodePage.h"
#include "support/ScopedInstallDirectories.h"
#include "support/ScopedSystemRegistry.h"
#include "support/TempDir.h"

namespace zor {
namespace {

using test::NameTableSpec;

// Views the string's bytes without copying them, so the string must outlive the span.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The first list holds systems and the second holds modules. Number 1 appears in both with
// different names, while 7 and 12 appear in only one list each, which lets the tests show that the
// two tables are separate.
const NameTableSpec kDemo = {
    {{1, "Structura Design"}, {7, "Hydrolink"}, {300, "Fieldbook"}},
    {{1, "Steel Connections"}, {12, "Clash Review"}},
};

// The installation's common folder (location -14) in a temporary directory.
class LITFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(registry_.Load(platform::Hive::LocalMachine,
                             "Windows Registry Editor Version 5.00\n\n"
                             "[Software\\TALVO\\OVK\\InstallData]\n\"CommonRoot\"=\"" +
                                 dir_.str() + "\"\n"),
              platform::kRegOk);
  }
  void Install(const std::string& bytes) { dir_.Write("TalvoCommon.LIT", bytes); }
  String Path() const { return FromUtf8(dir_.str() + "/TalvoCommon.LIT"); }

  test::TempDir dir_;
  platform::MemoryRegistry registry_;
  // These members must stay in this order: the registry scope exists before directories_ is built,
  // and directories_ exists before its own scope, and destruction undoes them in reverse.
  test::ScopedSystemRegistry installed_{registry_};
  RegistryInstallDirectories directories_;
  test::ScopedInstallDirectories directoriesInstalled_{directories_};
};

TEST_F(LITFileTest, NamesComeFromTheTwoTablesAndNumbersStandInForMissingOnes) {
  Install(test::NameTableFile(kDemo));
  CLITFile file;
  // Zero means the table was loaded.
  ASSERT_EQ(file.Load(CFileName::kOvkInstallCommonRoot), 0);
  EXPECT_EQ(file.FilePath(), Path());
  EXPECT_EQ(file.SystemName(7), u"Hydrolink");
  EXPECT_EQ(file.SystemName(300), u"Fieldbook");
  EXPECT_EQ(file.ModuleName(1), u"Steel Connections");
  // Each table has its own numbers.
  EXPECT_EQ(file.SystemName(12), u"<System 12>");
  EXPECT_EQ(file.ModuleName(7), u"<Module 7>");
  // Negative and out-of-range numbers get the same placeholder form rather than an error.
  EXPECT_EQ(file.SystemName(-1), u"<System -1>");
  EXPECT_EQ(file.ModuleName(70000), u"<Module 70000>");
}

TEST_F(LITFileTest, TheFileIsReadOncePerProcess) {
  Install(test::NameTableFile(kDemo));
  CLITFile file;
  ASSERT_EQ(file.Load(CFileName::kOvkInstallCommonRoot), 0);
  // The file is overwritten with text that is no table, yet the second Load on the same object
  // still returns 0 and keeps the old names, so the file is not read again.
  Install("changed afterwards and no longer a name table");
  EXPECT_EQ(file.Load(CFileName::kOvkInstallCommonRoot), 0);
  EXPECT_EQ(file.SystemName(1), u"Structura Design");
}

TEST_F(LITFileTest, AMissingFileOrInstallationFolderCannotBeOpened) {
  CLITFile file;
  EXPECT_EQ(file.Load(CFileName::kOvkInstallCommonRoot), CLITFile::kCannotOpen);
  // Even when opening fails, FilePath reports where the file was looked for.
  EXPECT_EQ(file.FilePath(), Path());

  // Without the folder's value the current directory is not searched in its place.
  const test::TempDir cwd;
  cwd.Write("TalvoCommon.LIT", test::NameTableFile(kDemo));
  // The working directory belongs to the whole process, so it is restored right after Load and
  // before the checks run.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(cwd.path());
  platform::MemoryRegistry empty;
  test::ScopedSystemRegistry noInstallation(empty);
  CLITFile other;
  const int status = other.Load(CFileName::kOvkInstallCommonRoot);
  std::filesystem::current_path(previous);
  EXPECT_EQ(status, CLITFile::kCannotOpen);
  // A failed load leaves both tables empty, so every lookup gives a placeholder.
  EXPECT_EQ(other.SystemName(1), u"<System 1>");
}

// A FIFO in the name table's place cannot be opened, and start-up does not wait for a writer.
TEST_F(LITFileTest, AFifoIsNoNameTable) {
  const std::string fifo = dir_.str() + "/TalvoCommon.LIT";
  // Mode 0600 lets only the owner read and write.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  CLITFile file;
  EXPECT_EQ(file.Load(CFileName::kOvkInstallCommonRoot), CLITFile::kCannotOpen);
}

// Names are 8-bit text in the installation's code page, whatever the process locale.
TEST(LITFileImageTest, NamesAreInTheCodePage) {
  // setlocale returns static storage that the next call may overwrite, so the current name is
  // copied before switching.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  // A UTF-8 process locale must not change the decoding; the expected names show the bytes are
  // still read in the code page.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  const std::string image = test::NameTableFile({{{1, "M\xFCller Statik"}}, {{2, "\x80 Kosten"}}});
  CLITFile file;
  ASSERT_EQ(file.LoadImage(Bytes(image)), 0);
  EXPECT_EQ(file.SystemName(1), u"M\u00fcller Statik");
  EXPECT_EQ(file.ModuleName(2), u"\u20ac Kosten");
  {
    // Inside this block the code page is UTF-8, so the two-byte sequence decodes to one character,
    // and the scope puts the previous code page back when it closes.
    test::ScopedCodePage utf8(u"UTF-8");
    CLITFile other;
    ASSERT_EQ(other.LoadImage(Bytes(test::NameTableFile({{{1, "M\xC3\xBCller"}}, {}}))), 0);
    EXPECT_EQ(other.SystemName(1), u"M\u00fcller");
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

// Later entries of a number replace earlier ones; a header announcing no entries still gives a
// map that holds and finds them all.
TEST(LITFileImageTest, AnnouncedCountsOnlySizeTheMaps) {
  NameTableSpec spec;
  // 2000 entries go far past anything an announced count of zero would reserve.
  for (std::uint16_t n = 0; n < 2000; ++n) spec.systems.push_back({n, "S" + std::to_string(n)});
  // A second entry for number 5 comes last and must replace the first one.
  spec.systems.push_back({5, "replaced"});
  spec.modules = {{9, "only module"}};
  spec.announcedSystems = 0;
  spec.announcedModules = 0;
  const std::string image = test::NameTableFile(spec);
  CLITFile file;
  ASSERT_EQ(file.LoadImage(Bytes(image)), 0);
  EXPECT_EQ(file.SystemName(0), u"S0");
  EXPECT_EQ(file.SystemName(1999), u"S1999");
  EXPECT_EQ(file.SystemName(5), u"replaced");
  EXPECT_EQ(file.ModuleName(9), u"only module");
}

TEST(LITFileImageTest, DamagedFilesAreRejectedWholeAndLeaveNoNames) {
  const std::string good = test::NameTableBody(kDemo);
  // Applies one change to a valid body and then recomputes the checksum, so these cases must be
  // caught by the structure checks rather than by the checksum.
  auto damaged = [&](auto change) {
    std::string body = good;
    change(body);
    return test::WithChecksum(body);
  };
  struct Case {
    const char* name;
    std::string image;
  } cases[] = {
      {"empty", ""},
      {"shorter than a checksum", "\x01\x02\x03"},
      {"checksum wrong",
       [&] {
         std::string s = test::WithChecksum(good);
         // A single flipped bit in the final byte makes the stored and computed checksums
         // disagree.
         s.back() ^= 1;
         return s;
       }()},
      {"a byte changed",
       [&] {
         std::string s = test::WithChecksum(good);
         // Flips one bit of byte 500 inside the body while the stored checksum stays unchanged.
         s[500] ^= 0x20;
         return s;
       }()},
      {"shorter than its header", test::WithChecksum(std::string(429, '\0'))},
      {"system table outside the file",
       damaged([](std::string& b) { test::PutLE(b, 388, 0x7FFFFFF0, 4); })},
      {"module table at the very end", damaged([](std::string& b) {
         test::PutLE(b, 404, static_cast<std::uint32_t>(b.size()), 4);
       })},
      {"module table without its end", damaged([](std::string& b) { b.resize(b.size() - 2); })},
      {"name without its zero byte", damaged([](std::string& b) {
         b.resize(b.size() - 3);  // cuts the end and the last name's zero byte
       })},
      {"number cut in half", damaged([](std::string& b) { b.resize(b.size() - 1); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLITFile file;
    // Every case must fail with kDamaged and leave nothing partly loaded.
    EXPECT_EQ(file.LoadImage(Bytes(c.image)), CLITFile::kDamaged);
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_EQ(file.SystemName(1), u"<System 1>");
  }
}

TEST(LITFileImageTest, ChecksumCarriesTheTopBitsIntoBitZero) {
  const std::uint8_t two[] = {0xFF, 0x01};
  EXPECT_EQ(CLITFile::Checksum(two), 0x1FFu);  // 0xFF, then (0xFF << 1) + 1
  // Long enough inputs for the sum to reach the top bits (values from a separate implementation of
  // the rule).
  EXPECT_EQ(CLITFile::Checksum(Bytes(std::string(40, '\xFF'))), 0x1FC81u);
  std::string counting;
  // Three rounds of the bytes 0 to 255 make 768 bytes in all.
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) counting += static_cast<char>(b);
  }
  EXPECT_EQ(CLITFile::Checksum(Bytes(counting)), 0x7FFB7EFEu);
}

}  // namespace
}  // namespace zor
