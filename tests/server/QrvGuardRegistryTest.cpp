/*
 * Checks CQrvGuardRegistry, which keeps a root hive and a key path chosen by its Select methods.
 * It opens or creates that key, optionally one level deeper, and reads, writes, deletes and lists
 * values through it. The fixture installs a memory registry as the system registry, so tests can
 * preload keys, inject failures by call, and query the stored result directly. Platform failures
 * come back as kStatusRegistryFailed, with the raw platform result in the optional out parameter.
 * The last test covers the settings helpers, whose key paths are patterns the caller fills in.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/Format.h"
#include "platform/MemoryRegistry.h"
#include "server/QrvGuardRegistry.h"
#include "support/ScopedSystemRegistry.h"

namespace zor {
namespace {

using platform::Hive;
using platform::MemoryRegistry;

constexpr char kHead[] = "Windows Registry Editor Version 5.00\n\n";

class QrvGuardRegistryTest : public testing::Test {
 protected:
  void Load(Hive hive, const std::string& body) {
    // The header is prepended, so each body starts at its first key.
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
  // A fresh object points at the client key under the current user, and the install keys switch to
  // the local machine.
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
         r.SelectMonitorKey();
       },
       Hive::CurrentUser, u"Software\\TALVO\\ZorTools\\ZorMonitor\\"},
  };
  // SelectClientKey keeps the local machine root left by SelectInstallKey, while SelectMonitorKey
  // goes back to the current user.
  for (const Row& row : rows) {
    CQrvGuardRegistry reg;
    row.select(reg);
    EXPECT_EQ(reg.Root(), row.root) << row.label;
    EXPECT_EQ(reg.KeyPath(), row.path) << row.label;
  }
  // The two subclasses start at the server install key and at the config key under the current
  // user.
  EXPECT_EQ(CRegistryServer().KeyPath(), u"Software\\TALVO\\ZOR\\");
  EXPECT_EQ(CRegistryServer().Root(), Hive::LocalMachine);
  EXPECT_EQ(CServerConfigRegistry().KeyPath(), u"Software\\TALVO\\ZorTools\\ZorConfig\\");
  EXPECT_EQ(CServerConfigRegistry().Root(), Hive::CurrentUser);
}

TEST_F(QrvGuardRegistryTest, OpensAndCreatesKeys) {
  CQrvGuardRegistry reg;
  reg.SelectToolsKey();
  long raw = -1;
  // A missing key fails, with the platform's not-found result passed out in raw.
  EXPECT_EQ(reg.OpenKey(u"Layout", &raw), kStatusRegistryFailed);
  EXPECT_EQ(raw, platform::kRegNotFound);
  // The sub key stays part of the path, so a second open goes one level deeper.
  EXPECT_EQ(reg.KeyPath(), u"Software\\TALVO\\ZorTools\\Layout\\");
  EXPECT_FALSE(reg.IsOpen());

  // The path has to be selected again before each open, or the sub key would be appended twice.
  reg.SelectToolsKey();
  // Creating opens the new key for writing, so the write that follows works.
  ASSERT_EQ(reg.CreateKey(u"Layout", &raw), 0);
  EXPECT_EQ(raw, 0);
  EXPECT_EQ(reg.WriteDword(u"WP", 3), 0);
  reg.SelectToolsKey();
  // Without an access argument, OpenKey opens for reading only.
  ASSERT_EQ(reg.OpenKey(u"Layout"), 0);
  EXPECT_EQ(reg.ReadDword(u"WP", -1), 3);
  // Opened for reading: no writes through it.
  EXPECT_EQ(reg.WriteDword(u"WP", 4), kStatusRegistryFailed);
  EXPECT_EQ(reg.WriteString(u"XY", u"1,2"), kStatusRegistryFailed);
  EXPECT_EQ(reg.DeleteValue(u"WP"), kStatusRegistryFailed);
  EXPECT_EQ(reg.ReadDword(u"WP", -1), 3);
  // Read access plus the value-setting right is enough to write.
  reg.SelectToolsKey();
  // kKeySetValue adds write access to the read access.
  ASSERT_EQ(reg.OpenKey(u"Layout", nullptr, kKeySetValue), 0);
  EXPECT_EQ(reg.WriteDword(u"WP", 4), 0);

  reg.CloseKey();
  // After closing, reads give the default and writes fail.
  EXPECT_EQ(reg.ReadDword(u"WP", -1), -1);
  EXPECT_EQ(reg.WriteDword(u"WP", 5), kStatusRegistryFailed);
}

TEST_F(QrvGuardRegistryTest, ReadsValuesOfTheirType) {
  const std::string longText(300, 'x');
  Load(Hive::CurrentUser,
       "[Software\\TALVO\\ZorTools\\ZorMonitor]\n"
       "\"Text\"=\"alpha\"\n"
       "\"Number\"=dword:fffffffb\n"
       "\"Long\"=\"" +
           longText + "\"\n");
  CQrvGuardRegistry reg;
  // With nothing open, a read returns the empty text.
  EXPECT_EQ(reg.ReadString(u"Text"), u"");  // no key open
  reg.SelectMonitorKey();
  ASSERT_EQ(reg.OpenKey(), 0);
  struct Row {
    const char16_t* name;
    bool dwordAsText;
    std::u16string text;
    std::int32_t dword;
  };
  // Names match without regard to case, and the dword fffffffb reads as -5. A dword becomes text
  // only when asked, and a string never reads as a dword. A missing value gives both defaults, and
  // a 300-character text comes back whole.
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
  String name = u"stale";
  // A failed enumeration also clears the name, so a stale text cannot pass for a result.
  EXPECT_EQ(reg.EnumValueName(0, name), kStatusRegistryFailed);
  EXPECT_EQ(name, u"");

  // With no key open, the key is opened for writing for the one call.
  EXPECT_EQ(reg.DeleteValue(u"server"), 0);
  EXPECT_FALSE(reg.IsOpen());
  EXPECT_EQ(reg.DeleteValue(u"server"), kStatusRegistryFailed);

  ASSERT_EQ(reg.OpenKey(), 0);
  EXPECT_EQ(reg.EnumValueName(0, name), 0);
  EXPECT_EQ(name, u"Server1");
  // The end of the list passes the platform's own result through rather than
  // kStatusRegistryFailed, and clears the name again.
  EXPECT_EQ(reg.EnumValueName(1, name), platform::kRegNoMoreItems);
  EXPECT_EQ(name, u"");
}

TEST_F(QrvGuardRegistryTest, PlatformFailuresBecome1279) {
  Load(Hive::CurrentUser, "[Software\\TALVO\\LQAV\\Installation]\n\"Server0\"=\"a\"\n");
  CQrvGuardRegistry reg;
  long raw = 0;
  // The first registry call, made by the open below, fails with this result.
  memory_.FailNthCall(1, platform::kRegBadDb);
  EXPECT_EQ(reg.OpenKey(u"Installation", &raw), kStatusRegistryFailed);
  EXPECT_EQ(raw, platform::kRegBadDb);

  reg.SelectClientKey();
  ASSERT_EQ(reg.CreateKey(u"Installation"), 0);
  // From here on every set-value call fails, so both writes report the failure.
  memory_.FailEvery(MemoryRegistry::Call::SetValue, platform::kRegWriteFault);
  EXPECT_EQ(reg.WriteString(u"Server1", u"b"), kStatusRegistryFailed);
  EXPECT_EQ(reg.WriteDword(u"Count", 1), kStatusRegistryFailed);
  // With queries failing, reads fall back to their defaults.
  memory_.FailEvery(MemoryRegistry::Call::QueryValue, platform::kRegBadDb);
  EXPECT_EQ(reg.ReadString(u"Server0"), u"");
  EXPECT_EQ(reg.ReadDword(u"Server0", 9), 9);
}

// A value of a pattern key lives where the caller's filled-in key says, and only there: the layout
// of one screen size is none of another.
TEST_F(QrvGuardRegistryTest, PatternKeysAreFilledInByTheCaller) {
  constexpr DwordSetting kPlacement{settings::kLayoutKey, u"WP", 0};
  constexpr StringSetting kSize{settings::kLayoutKey, u"WH"};
  // The pattern takes width, height and product name; 1920, 1080 and ZorMonitor give the path
  // queried at the end.
  const String large = Format(settings::kLayoutKey.path, 1920, 1080, u"ZorMonitor");
  const String small = Format(settings::kLayoutKey.path, 1024, 768, u"ZorMonitor");
  // Nothing has been written yet, so the default 0 comes back.
  EXPECT_EQ(ReadSetting(kPlacement, large), 0);
  ASSERT_EQ(WriteSetting(kPlacement, 2, large), 0);
  ASSERT_EQ(WriteSetting(kSize, u"800,600", large), 0);
  EXPECT_EQ(ReadSetting(kPlacement, large), 2);
  EXPECT_EQ(ReadSetting(kSize, large), u"800,600");
  // The other screen size sees neither value.
  EXPECT_EQ(ReadSetting(kPlacement, small), 0);
  EXPECT_EQ(ReadSetting(kSize, small), u"");
  platform::RegValue value;
  EXPECT_EQ(memory_.QueryValue(Hive::CurrentUser,
                               u"Software\\TALVO\\ZorTools\\Layout\\Screen1920x1080\\ZorMonitor",
                               u"WH", value),
            platform::kRegOk);
  EXPECT_EQ(value.text, u"800,600");
}

}  // namespace
}  // namespace zor
