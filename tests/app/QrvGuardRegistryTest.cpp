/*
 * Tests CQrvGuardRegistry, which selects a hive and key path among the TALVO keys, opens or
 * creates that key, and reads, writes, deletes and enumerates its values. It turns platform
 * failures into kStatusRegistryFailed. Selecting only sets the root and path, while OpenKey or
 * CreateKey with a sub key appends it to the path, so each open follows its own select call. A key
 * opened for reading refuses writes. The free readers for installation values built on it are
 * tested too, all against an in-memory store.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/InstallSettings.h"
#include "app/QrvGuardRegistry.h"
#include "foundation/CodePage.h"
#include "platform/MemoryRegistry.h"
#include "support/ScopedSystemRegistry.h"

namespace zor {
namespace {

using platform::Hive;
using platform::MemoryRegistry;

constexpr char kHead[] = "Windows Registry Editor Version 5.00\n\n";

class QrvGuardRegistryTest : public testing::Test {
 protected:
  void Load(Hive hive, const std::string& body) {
    ASSERT_EQ(memory_.Load(hive, kHead + body), platform::kRegOk) << body;
  }

  MemoryRegistry memory_;
  test::ScopedSystemRegistry installed_{memory_};
};

TEST_F(QrvGuardRegistryTest, PointsAtTheKeysOfTheTable) {
  struct Row {
    const char* label;
    std::function<void(CQrvGuardRegistry&)> select;
    Hive root;
    const char16_t* path;
  };
  // A freshly made object points at the LQAV key under the current user.
  const Row rows[] = {
      {"made", [](CQrvGuardRegistry&) {}, Hive::CurrentUser, u"Software\\TALVO\\LQAV\\"},
      {"monitor", [](CQrvGuardRegistry& r) { r.SelectMonitorKey(); }, Hive::CurrentUser,
       u"Software\\TALVO\\ZorTools\\ZorMonitor\\"},
      {"tools", [](CQrvGuardRegistry& r) { r.SelectToolsKey(); }, Hive::CurrentUser,
       u"Software\\TALVO\\ZorTools\\"},
      {"talvo", [](CQrvGuardRegistry& r) { r.SelectTalvoKey(u"ZorTools\\Layout\\"); },
       Hive::CurrentUser, u"Software\\TALVO\\ZorTools\\Layout\\"},
      {"ovk", [](CQrvGuardRegistry& r) { r.SelectInstallKey(InstallProduct::Ovk); },
       Hive::LocalMachine, u"Software\\TALVO\\OVK\\"},
      {"license", [](CQrvGuardRegistry& r) { r.SelectInstallKey(InstallProduct::License); },
       Hive::LocalMachine, u"Software\\TALVO\\License\\"},
      {"zor", [](CQrvGuardRegistry& r) { r.SelectInstallKey(InstallProduct::Zor); },
       Hive::LocalMachine, u"Software\\TALVO\\ZOR\\"},
      // The client key keeps the root it finds.
      {"client after install",
       [](CQrvGuardRegistry& r) {
         r.SelectInstallKey(InstallProduct::Zor);
         r.SelectClientKey();
       },
       Hive::LocalMachine, u"Software\\TALVO\\LQAV\\"},
      {"monitor after install",
       [](CQrvGuardRegistry& r) {
         r.SelectInstallKey(InstallProduct::Zor);
         // Selecting the monitor key sets the root back to the current user, unlike selecting the
         // client key.
         r.SelectMonitorKey();
       },
       Hive::CurrentUser, u"Software\\TALVO\\ZorTools\\ZorMonitor\\"},
  };
  for (const Row& row : rows) {
    CQrvGuardRegistry reg;
    row.select(reg);
    EXPECT_EQ(reg.Root(), row.root) << row.label;
    EXPECT_EQ(reg.KeyPath(), row.path) << row.label;
  }
  // The two derived classes start at fixed keys of their own.
  EXPECT_EQ(CRegistryServer().KeyPath(), u"Software\\TALVO\\ZOR\\");
  EXPECT_EQ(CRegistryServer().Root(), Hive::LocalMachine);
  EXPECT_EQ(CServerConfigRegistry().KeyPath(), u"Software\\TALVO\\ZorTools\\ZorConfig\\");
  EXPECT_EQ(CServerConfigRegistry().Root(), Hive::CurrentUser);
}

TEST_F(QrvGuardRegistryTest, OpensAndCreatesKeys) {
  CQrvGuardRegistry reg;
  reg.SelectToolsKey();
  // raw receives the platform status that caused a failure.
  long raw = -1;
  EXPECT_EQ(reg.OpenKey(u"Layout", &raw), kStatusRegistryFailed);
  EXPECT_EQ(raw, platform::kRegNotFound);
  // The sub key stays part of the path, so a second open goes one level deeper.
  EXPECT_EQ(reg.KeyPath(), u"Software\\TALVO\\ZorTools\\Layout\\");
  EXPECT_FALSE(reg.IsOpen());

  reg.SelectToolsKey();
  // CreateKey leaves the key open for writing, so a value can be set right away.
  ASSERT_EQ(reg.CreateKey(u"Layout", &raw), 0);
  EXPECT_EQ(raw, 0);
  EXPECT_EQ(reg.WriteDword(u"WP", 3), 0);
  reg.SelectToolsKey();
  ASSERT_EQ(reg.OpenKey(u"Layout"), 0);
  EXPECT_EQ(reg.ReadDword(u"WP", -1), 3);
  // Opened for reading: no writes through it.
  EXPECT_EQ(reg.WriteDword(u"WP", 4), kStatusRegistryFailed);
  EXPECT_EQ(reg.WriteString(u"XY", u"1,2"), kStatusRegistryFailed);
  EXPECT_EQ(reg.DeleteValue(u"WP"), kStatusRegistryFailed);
  EXPECT_EQ(reg.ReadDword(u"WP", -1), 3);
  // Read access plus the value-setting right is enough to write.
  reg.SelectToolsKey();
  ASSERT_EQ(reg.OpenKey(u"Layout", nullptr, kKeySetValue), 0);
  EXPECT_EQ(reg.WriteDword(u"WP", 4), 0);

  // After closing, reads give the caller's default and writes fail.
  reg.CloseKey();
  EXPECT_EQ(reg.ReadDword(u"WP", -1), -1);
  EXPECT_EQ(reg.WriteDword(u"WP", 5), kStatusRegistryFailed);
}

TEST_F(QrvGuardRegistryTest, ReadsValuesOfTheirType) {
  // 300 characters checks that a long string is read whole.
  const std::string longText(300, 'x');
  Load(Hive::CurrentUser,
       "[Software\\TALVO\\ZorTools\\ZorMonitor]\n"
       "\"Text\"=\"alpha\"\n"
       "\"Number\"=dword:fffffffb\n"
       "\"Long\"=\"" +
           longText + "\"\n");
  CQrvGuardRegistry reg;
  EXPECT_EQ(reg.ReadString(u"Text"), u"");  // no key open
  reg.SelectMonitorKey();
  ASSERT_EQ(reg.OpenKey(), 0);
  struct Row {
    const char16_t* name;
    bool dwordAsText;
    std::u16string text;
    std::int32_t dword;
  };
  // Names match in any case. A dword reads as text only when asked, fffffffb as -5. A missing or
  // string value read as a dword gives the default 77.
  const Row rows[] = {
      {u"Text", false, u"alpha", 77}, {u"TEXT", true, u"alpha", 77},
      {u"Number", false, u"", -5},    {u"Number", true, u"-5", -5},
      {u"Missing", true, u"", 77},    {u"Long", false, std::u16string(300, u'x'), 77},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(reg.ReadString(row.name, row.dwordAsText), row.text) << ToUtf8(row.name);
    EXPECT_EQ(reg.ReadDword(row.name, 77), row.dword) << ToUtf8(row.name);
  }
}

TEST_F(QrvGuardRegistryTest, DeletesAndEnumeratesValues) {
  Load(Hive::CurrentUser,
       "[Software\\TALVO\\ZorTools\\ZorMonitor]\n\"Server\"=\"a\"\n\"Server1\"=\"b\"\n");
  CQrvGuardRegistry reg;
  reg.SelectMonitorKey();
  // The stale output is cleared even when the call fails.
  String name = u"stale";
  EXPECT_EQ(reg.EnumValueName(0, name), kStatusRegistryFailed);
  EXPECT_EQ(name, u"");

  // With no key open, the key is opened for writing for the one call.
  EXPECT_EQ(reg.DeleteValue(u"server"), 0);
  EXPECT_FALSE(reg.IsOpen());
  // The value is already gone, so a second delete fails.
  EXPECT_EQ(reg.DeleteValue(u"server"), kStatusRegistryFailed);

  ASSERT_EQ(reg.OpenKey(), 0);
  // Index 0 is now Server1 because Server was deleted. Past the end the raw kRegNoMoreItems is
  // returned rather than the mapped status, and the name is cleared.
  EXPECT_EQ(reg.EnumValueName(0, name), 0);
  EXPECT_EQ(name, u"Server1");
  EXPECT_EQ(reg.EnumValueName(1, name), platform::kRegNoMoreItems);
  EXPECT_EQ(name, u"");
}

TEST_F(QrvGuardRegistryTest, PlatformFailuresBecome1279) {
  Load(Hive::CurrentUser, "[Software\\TALVO\\LQAV\\Installation]\n\"Server0\"=\"a\"\n");
  CQrvGuardRegistry reg;
  long raw = 0;
  // The first store call fails with kRegBadDb: OpenKey returns the mapped status, while raw keeps
  // the original one.
  memory_.FailNthCall(1, platform::kRegBadDb);
  EXPECT_EQ(reg.OpenKey(u"Installation", &raw), kStatusRegistryFailed);
  EXPECT_EQ(raw, platform::kRegBadDb);

  reg.SelectClientKey();
  ASSERT_EQ(reg.CreateKey(u"Installation"), 0);
  memory_.FailEvery(MemoryRegistry::Call::SetValue, platform::kRegWriteFault);
  EXPECT_EQ(reg.WriteString(u"Server1", u"b"), kStatusRegistryFailed);
  EXPECT_EQ(reg.WriteDword(u"Count", 1), kStatusRegistryFailed);
  // Failed queries give an empty text and the caller's default.
  memory_.FailEvery(MemoryRegistry::Call::QueryValue, platform::kRegBadDb);
  EXPECT_EQ(reg.ReadString(u"Server0"), u"");
  EXPECT_EQ(reg.ReadDword(u"Server0", 9), 9);
}

TEST_F(QrvGuardRegistryTest, ReadsTheClientServerListFromNineDownToZero) {
  EXPECT_TRUE(ReadClientServerList().empty());
  Load(Hive::CurrentUser,
       "[Software\\TALVO\\LQAV\\Installation]\n"
       "\"Server0\"=\"zero\"\n\"Server3\"=\"\"\n\"Server9\"=\"nine\"\n\"Server5\"=\"five\"\n"
       "\"Server10\"=\"ten\"\n\"Server2\"=dword:00000002\n");
  // Only Server9 down to Server0 are read, and the empty, dword and Server10 values are skipped.
  EXPECT_EQ(ReadClientServerList(), (std::vector<String>{u"nine", u"five", u"zero"}));
}

TEST_F(QrvGuardRegistryTest, BusyRetryCountIsAboveZero) {
  EXPECT_EQ(ReadBusyRetryCount(), 100);
  struct Row {
    const char* value;
    std::int32_t count;
  };
  // Zero, negative values and a string all fall back to 100, the same as having no value.
  const Row rows[] = {
      {"dword:00000000", 100}, {"dword:ffffffff", 100}, {"dword:80000000", 100},
      {"dword:00000001", 1},   {"dword:000000fa", 250}, {"\"250\"", 100},
  };
  for (const Row& row : rows) {
    Load(Hive::CurrentUser, std::string("[Software\\TALVO\\LQAV\\Installation]\n") +
                                "\"MaxWaitServerwhileBusy\"=" + row.value + "\n");
    EXPECT_EQ(ReadBusyRetryCount(), row.count) << row.value;
  }
}

TEST_F(QrvGuardRegistryTest, ReadsTheInstallationValues) {
  EXPECT_EQ(ReadReportPath(), u"");
  EXPECT_EQ(ReadDefaultServer(), u"");
  EXPECT_FALSE(IsDcomEnabled());
  Load(Hive::LocalMachine,
       "[Software\\TALVO\\ZOR]\n\"ReportPath\"=\"/var/log/zor\"\n"
       "[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n\"ProgramRoot\"=\"/opt/talvo\"\n"
       "[Software\\TALVO\\License\\InstallData]\n\"CommonRoot\"=\"/srv/common\"\n");
  Load(Hive::CurrentUser, "[Software\\TALVO\\ZorTools\\ZorConfig]\n\"Server\"=\"lic01\"\n");
  Load(Hive::ClassesRoot,
       "[TypeLib\\{B94B8CC5-65AD-46EC-A98C-0FC80292D568}\\7.1\\0\\win64]\n@=\"/usr/lib/zor.tlb\"\n"
       "[TypeLib\\{B94B8CC5-65AD-46EC-A98C-0FC80292D568}\\6.1\\0\\win32]\n@=\"/usr/lib/"
       "zor6.tlb\"\n");
  EXPECT_EQ(ReadReportPath(), u"/var/log/zor");
  EXPECT_EQ(ReadDefaultServer(), u"lic01");
  const auto id = u"{B94B8CC5-65AD-46EC-A98C-0FC80292D568}";
  // The last argument chooses between the win64 and win32 entries. 6.1 has only win32, so passing
  // true finds nothing, while the call without it finds the 7.1 win64 entry.
  EXPECT_EQ(ReadTypeLibraryFile(id, 7, 1), u"/usr/lib/zor.tlb");
  EXPECT_EQ(ReadTypeLibraryFile(id, 6, 1, false), u"/usr/lib/zor6.tlb");
  EXPECT_EQ(ReadTypeLibraryFile(id, 6, 1, true), u"");
  EXPECT_EQ(ReadTypeLibraryFile(id, 5, 3, false), u"");
  // A product without the named value under that sub key gives an empty text.
  EXPECT_EQ(ReadInstallDirectory(InstallProduct::Ovk, InstallDirectoryKey::InstallInfoDirectories,
                                 u"ProgramRoot", kKeyWow64_64Key),
            u"/opt/talvo");
  EXPECT_EQ(ReadInstallDirectory(InstallProduct::License, InstallDirectoryKey::InstallData,
                                 u"CommonRoot"),
            u"/srv/common");
  EXPECT_EQ(
      ReadInstallDirectory(InstallProduct::Zor, InstallDirectoryKey::InstallData, u"CommonRoot"),
      u"");
}

// The installation names the servers' 8-bit code page once; every 8-bit conversion follows it. A
// name that gives no code page is told to the caller, and Windows-1252 is used.
TEST_F(QrvGuardRegistryTest, TheInstallationsCodePageIsTakenForEveryEightBitText) {
  struct Row {
    const char* name;
    std::string value;  // empty: no value
    const char16_t* read;
    bool usable;
    std::string bytes;
    String text;
  };
  // A missing value is usable and Windows-1252 is used. A dword is read as its decimal number,
  // 850. An unknown name is returned but reported unusable, and Windows-1252 applies.
  const Row rows[] = {
      {"missing", "", u"", true, "M\xFCller", u"M\u00fcller"},
      {"utf8", "\"UTF-8\"", u"UTF-8", true, "M\xC3\xBCller", u"M\u00fcller"},
      {"number as dword", "dword:00000352", u"850", true, "M\x81ller", u"M\u00fcller"},
      {"unknown", "\"Klingon-1\"", u"Klingon-1", false, "M\xFCller", u"M\u00fcller"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(SetEightBitCodePage(u"CP850"));  // whatever was used before
    Load(Hive::LocalMachine, row.value.empty()
                                 ? std::string("[Software\\TALVO\\ZOR]\n")
                                 : "[Software\\TALVO\\ZOR]\n\"CodePage\"=" + row.value + "\n");
    EXPECT_EQ(ReadEightBitCodePage(), row.read);
    String value;
    EXPECT_EQ(UseInstalledCodePage(value), row.usable);
    EXPECT_EQ(value, row.read);
    EXPECT_EQ(FromEightBit(row.bytes), row.text);
    EXPECT_EQ(ToEightBit(row.text), row.bytes);
  }
  // Restores the default so later tests do not inherit the last row's code page.
  SetEightBitCodePage(kDefaultCodePage);
}

TEST_F(QrvGuardRegistryTest, OnlyAnUpperCaseYEnablesTheComponentRuntime) {
  struct Row {
    const char* value;
    bool enabled;
  };
  // Only the exact one-character string Y enables it; lower case, longer text, a dword and a
  // leading space do not.
  const Row rows[] = {{"\"Y\"", true},  {"\"y\"", false},          {"\"YES\"", false},
                      {"\"N\"", false}, {"dword:00000001", false}, {"\" Y\"", false}};
  for (const Row& row : rows) {
    Load(Hive::LocalMachine,
         std::string("[Software\\Microsoft\\Ole]\n\"EnableDCOM\"=") + row.value + "\n");
    EXPECT_EQ(IsDcomEnabled(), row.enabled) << row.value;
  }
}

}  // namespace
}  // namespace zor
