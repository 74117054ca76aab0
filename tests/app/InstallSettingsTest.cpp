// The values of the installed software and of the platform that the programs read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/InstallSettings.h"
#include "foundation/CodePage.h"
#include "platform/MemoryRegistry.h"
#include "support/ScopedSystemRegistry.h"

namespace zor {
namespace {

using platform::Hive;
using platform::MemoryRegistry;

// The header every registry text needs before its keys; Load puts it in front of each body.
constexpr char kHead[] = "Windows Registry Editor Version 5.00\n\n";

class InstallSettingsTest : public testing::Test {
 protected:
  // Fails the test, showing the body, when the text does not load.
  void Load(Hive hive, const std::string& body) {
    ASSERT_EQ(memory_.Load(hive, kHead + body), platform::kRegOk) << body;
  }

  MemoryRegistry memory_;
  // While this member lives the settings readers read memory_; it is declared after memory_, so it
  // is destroyed first.
  test::ScopedSystemRegistry installed_{memory_};
};

TEST_F(InstallSettingsTest, ReadsTheClientServerListFromNineDownToZero) {
  // An empty registry gives an empty list.
  EXPECT_TRUE(ReadClientServerList().empty());
  // Server10 lies outside the indices read, Server3 is empty and Server2 is a dword; none of them
  // is expected, and the others come from the highest index down.
  Load(Hive::CurrentUser,
       "[Software\\TALVO\\LQAV\\Installation]\n"
       "\"Server0\"=\"zero\"\n\"Server3\"=\"\"\n\"Server9\"=\"nine\"\n\"Server5\"=\"five\"\n"
       "\"Server10\"=\"ten\"\n\"Server2\"=dword:00000002\n");
  EXPECT_EQ(ReadClientServerList(), (std::vector<String>{u"nine", u"five", u"zero"}));
}

TEST_F(InstallSettingsTest, BusyRetryCountIsAboveZero) {
  // With no value the count is 100.
  EXPECT_EQ(ReadBusyRetryCount(), 100);
  struct Row {
    const char* value;
    std::int32_t count;
  };
  // Zero, the two dwords that read as negative and a string value all give 100; a dword from 1 up
  // is taken as it is, so 0xfa gives 250.
  const Row rows[] = {
      {"dword:00000000", 100}, {"dword:ffffffff", 100}, {"dword:80000000", 100},
      {"dword:00000001", 1},   {"dword:000000fa", 250}, {"\"250\"", 100},
  };
  // Each Load overwrites the value of the row before, so one registry serves every row.
  for (const Row& row : rows) {
    Load(Hive::CurrentUser, std::string("[Software\\TALVO\\LQAV\\Installation]\n") +
                                "\"MaxWaitServerwhileBusy\"=" + row.value + "\n");
    EXPECT_EQ(ReadBusyRetryCount(), row.count) << row.value;
  }
}

TEST_F(InstallSettingsTest, ReadsTheInstallationValues) {
  // Before anything is loaded each reader gives its empty or false default.
  EXPECT_EQ(ReadReportPath(), u"");
  EXPECT_EQ(ReadDefaultServer(), u"");
  EXPECT_FALSE(IsDcomEnabled());
  Load(Hive::LocalMachine,
       "[Software\\TALVO\\ZOR]\n\"ReportPath\"=\"/var/log/zor\"\n"
       "[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n\"ProgramRoot\"=\"/opt/talvo\"\n"
       "[Software\\TALVO\\License\\InstallData]\n\"CommonRoot\"=\"/srv/common\"\n");
  Load(Hive::CurrentUser, "[Software\\TALVO\\ZorTools\\ZorConfig]\n\"Server\"=\"lic01\"\n");
  // Two versions are registered, 7.1 under win64 and 6.1 under win32.
  Load(Hive::ClassesRoot,
       "[TypeLib\\{B94B8CC5-65AD-46EC-A98C-0FC80292D568}\\7.1\\0\\win64]\n@=\"/usr/lib/zor.tlb\"\n"
       "[TypeLib\\{B94B8CC5-65AD-46EC-A98C-0FC80292D568}\\6.1\\0\\win32]\n@=\"/usr/lib/"
       "zor6.tlb\"\n");
  EXPECT_EQ(ReadReportPath(), u"/var/log/zor");
  EXPECT_EQ(ReadDefaultServer(), u"lic01");
  const auto id = u"{B94B8CC5-65AD-46EC-A98C-0FC80292D568}";
  // Without a fourth argument the 7.1 entry under win64 is found.
  EXPECT_EQ(ReadTypeLibraryFile(id, 7, 1), u"/usr/lib/zor.tlb");
  // With false the 6.1 entry under win32 is found, with true it is not, and version 5.3, never
  // registered, gives an empty path.
  EXPECT_EQ(ReadTypeLibraryFile(id, 6, 1, false), u"/usr/lib/zor6.tlb");
  EXPECT_EQ(ReadTypeLibraryFile(id, 6, 1, true), u"");
  EXPECT_EQ(ReadTypeLibraryFile(id, 5, 3, false), u"");
  EXPECT_EQ(ReadInstallDirectory(InstallProduct::Ovk, InstallDirectoryKey::InstallInfoDirectories,
                                 u"ProgramRoot", kKeyWow64_64Key),
            u"/opt/talvo");
  EXPECT_EQ(ReadInstallDirectory(InstallProduct::License, InstallDirectoryKey::InstallData,
                                 u"CommonRoot"),
            u"/srv/common");
  // A product whose key was never loaded gives an empty path, even for a value name another
  // product has.
  EXPECT_EQ(
      ReadInstallDirectory(InstallProduct::Zor, InstallDirectoryKey::InstallData, u"CommonRoot"),
      u"");
}

// The installation names the servers' 8-bit code page once; every 8-bit conversion follows it. A
// name that gives no code page is told to the caller, and Windows-1252 is used.
TEST_F(InstallSettingsTest, TheInstallationsCodePageIsTakenForEveryEightBitText) {
  // read is the name expected back, usable whether a code page was found for it, and bytes and
  // text must convert into each other under the code page then in force.
  struct Row {
    const char* name;
    std::string value;  // empty: no value
    const char16_t* read;
    bool usable;
    std::string bytes;
    String text;
  };
  // The missing and unknown rows expect the single Windows-1252 byte for the ü, UTF-8 expects two
  // bytes, and the dword 0x352 reads as 850 with that code page's own single byte. The row without
  // a value comes first, before any row has loaded one.
  const Row rows[] = {
      {"missing", "", u"", true, "M\xFCller", u"M\u00fcller"},
      {"utf8", "\"UTF-8\"", u"UTF-8", true, "M\xC3\xBCller", u"M\u00fcller"},
      {"number as dword", "dword:00000352", u"850", true, "M\x81ller", u"M\u00fcller"},
      {"unknown", "\"Klingon-1\"", u"Klingon-1", false, "M\xFCller", u"M\u00fcller"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from CP850, so a row's result never depends on the code page the row before
    // left.
    ASSERT_TRUE(SetEightBitCodePage(u"CP850"));  // whatever was used before
    Load(Hive::LocalMachine, row.value.empty()
                                 ? std::string("[Software\\TALVO\\ZOR]\n")
                                 : "[Software\\TALVO\\ZOR]\n\"CodePage\"=" + row.value + "\n");
    EXPECT_EQ(ReadEightBitCodePage(), row.read);
    String value;
    // The name read is handed back in value whether or not a code page was found for it; the
    // conversions after it show that an unknown name leaves Windows-1252 in force.
    EXPECT_EQ(UseInstalledCodePage(value), row.usable);
    EXPECT_EQ(value, row.read);
    EXPECT_EQ(FromEightBit(row.bytes), row.text);
    EXPECT_EQ(ToEightBit(row.text), row.bytes);
  }
  // Puts the default back so later tests do not convert with the last row's code page.
  SetEightBitCodePage(kDefaultCodePage);
}

TEST_F(InstallSettingsTest, OnlyAnUpperCaseYEnablesTheComponentRuntime) {
  struct Row {
    const char* value;
    bool enabled;
  };
  // Only the exact one-letter string Y counts: lower case, a longer word, a leading blank and a
  // dword 1 all leave it off.
  const Row rows[] = {{"\"Y\"", true},  {"\"y\"", false},          {"\"YES\"", false},
                      {"\"N\"", false}, {"dword:00000001", false}, {"\" Y\"", false}};
  for (const Row& row : rows) {
    // Each row overwrites EnableDCOM, so the result depends only on that row's value.
    Load(Hive::LocalMachine,
         std::string("[Software\\Microsoft\\Ole]\n\"EnableDCOM\"=") + row.value + "\n");
    EXPECT_EQ(IsDcomEnabled(), row.enabled) << row.value;
  }
}

}  // namespace
}  // namespace zor
