/*
 * Tests reading and writing the monitor's settings under the user key
 * Software\TALVO\ZorTools\ZorMonitor. The system registry is replaced by an in-memory store, or by
 * a file-backed one in the last test. LoadMonitorSettings fills MonitorSettings and reports
 * whether any server value was found. SaveMonitorSettings writes the settings back, with or
 * without renumbering the server list. Separate readers cover the client server list, the default
 * server, the language and the full-login-name switch, which is cached, so SetUp and TearDown
 * reset it around every test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/InstallSettings.h"
#include "app/MonitorSettings.h"
#include "app/ProgramStart.h"
#include "platform/FileRegistry.h"
#include "platform/MemoryRegistry.h"
#include "platform/UserLocale.h"
#include "support/ScopedSystemRegistry.h"
#include "support/TempDir.h"

namespace zor {
namespace {

using platform::Hive;
using platform::MemoryRegistry;

constexpr char kHead[] = "Windows Registry Editor Version 5.00\n\n";
constexpr char kMonitorSection[] = "[Software\\TALVO\\ZorTools\\ZorMonitor]\n";
constexpr char16_t kMonitorKey[] = u"Software\\TALVO\\ZorTools\\ZorMonitor";

class MonitorSettingsTest : public testing::Test {
 protected:
  void SetUp() override { ResetFullLoginNameSwitch(); }
  void TearDown() override { ResetFullLoginNameSwitch(); }

  void Load(const std::string& body) {
    ASSERT_EQ(memory_.Load(Hive::CurrentUser, kHead + body), platform::kRegOk) << body;
  }
  // Walks the value names by index until the store stops returning kRegOk, so the list reflects
  // the store's own order, which the save tests check.
  std::vector<std::u16string> MonitorValueNames() {
    std::vector<std::u16string> names;
    std::u16string name;
    for (std::uint32_t i = 0;
         memory_.EnumValue(Hive::CurrentUser, kMonitorKey, i, name) == platform::kRegOk; ++i) {
      names.push_back(name);
    }
    return names;
  }
  std::u16string Text(const char16_t* name) {
    platform::RegValue v;
    memory_.QueryValue(Hive::CurrentUser, kMonitorKey, name, v);
    return v.text;
  }

  MemoryRegistry memory_;
  test::ScopedSystemRegistry installed_{memory_};
};

TEST_F(MonitorSettingsTest, WithoutAMonitorKeyTheDefaultsAndFallbacksApply) {
  Load(
      "[Software\\TALVO\\LQAV\\Installation]\n\"Server0\"=\"c0\"\n\"Server9\"=\"c9\"\n"
      "[Software\\TALVO\\ZorTools\\ZorConfig]\n\"Server\"=\"configured\"\n");
  MonitorSettings settings;
  // These fields are set beforehand and must be overwritten, showing that Load starts from
  // defaults instead of keeping leftovers.
  settings.refreshTime = 99;
  settings.selectedServer = u"left over";
  settings.furtherServers = {u"left over"};
  // Returns false because the monitor key holds no server value.
  EXPECT_FALSE(LoadMonitorSettings(settings));
  EXPECT_EQ(settings.refreshTime, 30);
  EXPECT_EQ(settings.currentPage, 0);
  EXPECT_EQ(settings.selectedServer, u"");
  EXPECT_TRUE(settings.furtherServers.empty());
  // The client list comes from the LQAV Installation key, highest number first.
  EXPECT_EQ(ReadClientServerList(), (std::vector<String>{u"c9", u"c0"}));
  // With no monitor server, the ZorConfig Server value serves as the default server.
  EXPECT_EQ(ReadDefaultServer(), u"configured");
  EXPECT_EQ(ReadLanguageSetting(), 0);
  // A stored language of 0 means the user's default language is chosen.
  EXPECT_EQ(ChooseLanguageId(), platform::UserDefaultLanguageId());
  EXPECT_EQ(FullLoginNameSwitch(), 0);
}

TEST_F(MonitorSettingsTest, RefreshTimeBelowTenBecomesThirty) {
  struct Row {
    const char* value;  // nullptr: no value
    std::int32_t refresh;
  };
  // Values below 10, ffffffff (-1) and a string all give 30, while 0x0a gives 10 and 0x258 gives
  // 600.
  const Row rows[] = {{nullptr, 30},          {"dword:00000000", 30}, {"dword:00000005", 30},
                      {"dword:00000009", 30}, {"dword:0000000a", 10}, {"dword:00000258", 600},
                      {"dword:ffffffff", 30}, {"\"60\"", 30}};
  for (const Row& row : rows) {
    // CurrentPage is set in every row to show it is read independently of RefreshTime.
    Load(std::string(kMonitorSection) + "\"CurrentPage\"=dword:00000002\n" +
         (row.value ? std::string("\"RefreshTime\"=") + row.value + "\n" : ""));
    MonitorSettings settings;
    LoadMonitorSettings(settings);
    EXPECT_EQ(settings.refreshTime, row.refresh) << (row.value ? row.value : "none");
    EXPECT_EQ(settings.currentPage, 2);
  }
}

TEST_F(MonitorSettingsTest, NamesAreMatchedByTheirOwnCaseRules) {
  struct Row {
    const char* name;
    const char* role;  // "selected", "further", "refresh", "page" or "ignored"
  };
  // Server, RefreshTime and CurrentPage match in any case. A further server needs Server inside
  // its name in exactly that case, so MyServerX counts while server2 and SERVER2 are ignored.
  const Row rows[] = {
      {"Server", "selected"},     {"server", "selected"},     {"SERVER", "selected"},
      {"Server7", "further"},     {"MyServerX", "further"},   {"ServerName", "further"},
      {"server2", "ignored"},     {"SERVER2", "ignored"},     {"Language", "ignored"},
      {"REFRESHTIME", "refresh"}, {"refreshtime", "refresh"}, {"currentpage", "page"},
  };
  for (const Row& row : rows) {
    const std::string role = row.role;
    const bool dword = role == "refresh" || role == "page";
    Load(std::string(kMonitorSection) + "\"" + row.name +
         "\"=" + (dword ? "dword:0000000c" : "\"value\"") + "\n");
    MonitorSettings settings;
    const bool found = LoadMonitorSettings(settings);
    // Only server values, selected or further, make Load return true.
    EXPECT_EQ(found, role == "selected" || role == "further") << row.name;
    EXPECT_EQ(settings.selectedServer, role == "selected" ? u"value" : u"") << row.name;
    EXPECT_EQ(settings.furtherServers.size(), role == "further" ? 1u : 0u) << row.name;
    EXPECT_EQ(settings.refreshTime, role == "refresh" ? 12 : 30) << row.name;
    EXPECT_EQ(settings.currentPage, role == "page" ? 12 : 0) << row.name;
  }
}

TEST_F(MonitorSettingsTest, ServerGapsAreClosedOnSave) {
  Load(std::string(kMonitorSection) +
       "\"RefreshTime\"=dword:0000003c\n"
       "\"Server\"=\"main\"\n"
       "\"Server1\"=\"one\"\n"
       "\"Server3\"=\"three\"\n"
       "\"Server5\"=\"\"\n"
       "\"Language\"=dword:00000407\n");
  MonitorSettings settings;
  // Server5 is empty and dropped, so Server1 and Server3 become the list in number order.
  ASSERT_TRUE(LoadMonitorSettings(settings));
  EXPECT_EQ(settings.selectedServer, u"main");
  EXPECT_EQ(settings.furtherServers, (std::vector<String>{u"one", u"three"}));
  EXPECT_EQ(settings.refreshTime, 60);

  settings.language = 1033;
  // Passing true saves the list too: the further servers are renumbered 1 and 2, the old Server3
  // and Server5 disappear, and kept names stay in place. New names are appended in the order
  // written, Server2 before CurrentPage.
  ASSERT_EQ(SaveMonitorSettings(settings, true), 0);
  EXPECT_EQ(MonitorValueNames(),
            (std::vector<std::u16string>{u"RefreshTime", u"Language", u"Server", u"Server1",
                                         u"Server2", u"CurrentPage"}));
  EXPECT_EQ(Text(u"Server"), u"main");
  EXPECT_EQ(Text(u"Server1"), u"one");
  EXPECT_EQ(Text(u"Server2"), u"three");

  // A shorter list leaves nothing of the longer one behind.
  settings.furtherServers = {u"only"};
  ASSERT_EQ(SaveMonitorSettings(settings, true), 0);
  MonitorSettings again;
  ASSERT_TRUE(LoadMonitorSettings(again));
  EXPECT_EQ(again.selectedServer, u"main");
  EXPECT_EQ(again.furtherServers, (std::vector<String>{u"only"}));
  // The language is saved with the other settings and read back by its own reader.
  EXPECT_EQ(ReadLanguageSetting(), 1033);
}

TEST_F(MonitorSettingsTest, WithoutItsOwnListOnlyTheNumbersAreSaved) {
  Load(std::string(kMonitorSection) + "\"Server\"=\"main\"\n\"Server4\"=\"four\"\n");
  MonitorSettings settings;
  settings.selectedServer = u"other";
  settings.furtherServers = {u"x"};
  settings.currentPage = 1;
  settings.refreshTime = 45;
  settings.language = 1031;
  // Passing false keeps the stored servers, so Server stays main and Server4 remains. Page,
  // refresh time and language are appended after them.
  ASSERT_EQ(SaveMonitorSettings(settings, false), 0);
  EXPECT_EQ(MonitorValueNames(), (std::vector<std::u16string>{u"Server", u"Server4", u"CurrentPage",
                                                              u"RefreshTime", u"Language"}));
  EXPECT_EQ(Text(u"Server"), u"main");

  // A store that takes no writes: the failure is returned, nothing breaks.
  memory_.FailEvery(MemoryRegistry::Call::SetValue, platform::kRegAccessDenied);
  EXPECT_EQ(SaveMonitorSettings(settings, true), kStatusRegistryFailed);
  EXPECT_EQ(WriteRefreshTime(20), kStatusRegistryFailed);
  // Once the failures are cleared the same write succeeds, and Load sees the new value.
  memory_.ClearFailures();
  EXPECT_EQ(WriteRefreshTime(20), 0);
  MonitorSettings loaded;
  LoadMonitorSettings(loaded);
  EXPECT_EQ(loaded.refreshTime, 20);
}

TEST_F(MonitorSettingsTest, LanguageIsTheLowSixteenBits) {
  struct Row {
    const char* value;
    std::uint16_t id;
  };
  // Only the low 16 bits of a dword count: 0x00010000 gives 0, 0x00020409 gives 1033, and a string
  // gives 0.
  const Row rows[] = {
      {"dword:00000407", 1031}, {"dword:00010000", 0}, {"dword:00020409", 1033}, {"\"1031\"", 0}};
  for (const Row& row : rows) {
    Load(std::string(kMonitorSection) + "\"Language\"=" + row.value + "\n");
    EXPECT_EQ(ReadLanguageSetting(), row.id) << row.value;
    // Zero defers to the user's default language.
    EXPECT_EQ(ChooseLanguageId(), row.id != 0 ? row.id : platform::UserDefaultLanguageId());
  }
}

TEST_F(MonitorSettingsTest, FullLoginNameIsReadOnceFromTheFirstPlaceThatHasIt) {
  struct Row {
    const char* tools;    // MonitoringDlg value, nullptr when absent
    const char* monitor;  // monitor key value, nullptr when absent
    std::int32_t result;
  };
  // From MonitoringDlg, ffffffff (-1) is passed over in favour of the monitor key's 5, but 0 is
  // kept. -2 with nothing behind it is returned as is, and ShowFullLoginNames is true only for
  // positive values.
  const Row rows[] = {
      {nullptr, nullptr, 0},       {"00000001", nullptr, 1},    {nullptr, "00000002", 2},
      {"ffffffff", "00000005", 5}, {"00000000", "00000005", 0}, {"fffffffe", nullptr, -2},
  };
  for (const Row& row : rows) {
    std::string body;
    if (row.tools) {
      body += std::string("[Software\\TALVO\\ZorTools\\MonitoringDlg]\n\"FullLoginName\"=dword:") +
              row.tools + "\n";
    }
    if (row.monitor) {
      body += std::string(kMonitorSection) + "\"FullLoginName\"=dword:" + row.monitor + "\n";
    }
    Load(body);
    ResetFullLoginNameSwitch();
    EXPECT_EQ(FullLoginNameSwitch(), row.result);
    EXPECT_EQ(ShowFullLoginNames(), row.result > 0);
  }
  // Kept for the process: a changed value is seen only after a reset.
  Load("[Software\\TALVO\\ZorTools\\MonitoringDlg]\n\"FullLoginName\"=dword:00000001\n");
  ResetFullLoginNameSwitch();
  ASSERT_EQ(FullLoginNameSwitch(), 1);
  // With the value gone from the store, the cached 1 is still returned until the reset.
  Load("");
  EXPECT_EQ(FullLoginNameSwitch(), 1);
  ResetFullLoginNameSwitch();
  EXPECT_EQ(FullLoginNameSwitch(), 0);
}

TEST(MonitorSettingsFileTest, SettingsSurviveTheFileStore) {
  test::TempDir dir;
  // Keeps each hive as a .reg file under the folder; the user hive ends up in HKCU.reg, as checked
  // below.
  platform::FileRegistry files(dir.str());
  test::ScopedSystemRegistry installed(files);
  MonitorSettings settings;
  settings.refreshTime = 15;
  settings.currentPage = 2;
  // Quotes and backslashes must survive escaping, and a non-ASCII name exercises the file's text
  // encoding.
  settings.selectedServer = u"lic \"main\" \\\\host";
  settings.furtherServers = {u"\u00e4rger", u"b"};
  settings.language = 1031;
  ASSERT_EQ(SaveMonitorSettings(settings, true), 0);
  // Saving a shorter list must remove Server2 from the file as well.
  settings.furtherServers = {u"\u00e4rger"};
  ASSERT_EQ(SaveMonitorSettings(settings, true), 0);

  MonitorSettings loaded;
  ASSERT_TRUE(LoadMonitorSettings(loaded));
  EXPECT_EQ(loaded.refreshTime, 15);
  EXPECT_EQ(loaded.currentPage, 2);
  EXPECT_EQ(loaded.selectedServer, settings.selectedServer);
  EXPECT_EQ(loaded.furtherServers, settings.furtherServers);
  EXPECT_EQ(ReadLanguageSetting(), 1031);
  // The file escapes quotes and backslashes, writes ä as UTF-8, and orders the values CurrentPage,
  // RefreshTime, Language, Server, Server1.
  EXPECT_EQ(test::TempDir::Read(dir.path() / "HKCU.reg"),
            "Windows Registry Editor Version 5.00\n\n"
            "[Software\\TALVO\\ZorTools\\ZorMonitor]\n"
            "\"CurrentPage\"=dword:00000002\n"
            "\"RefreshTime\"=dword:0000000f\n"
            "\"Language\"=dword:00000407\n"
            "\"Server\"=\"lic \\\"main\\\" \\\\\\\\host\"\n"
            "\"Server1\"=\"\xC3\xA4rger\"\n\n");
}

}  // namespace
}  // namespace zor
