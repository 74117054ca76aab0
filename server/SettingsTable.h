// Every value the monitor keeps in, or reads from, the settings store: its key, name, type and
// the default a reader falls back to when the key or the value is missing. Readers and writers
// take key paths and value names from here and go through the store (server/QrvGuardRegistry.h:
// ReadSetting, WriteSetting, or Read and Write on an open key).
//
// Adding a value is one line below its key, for example the remembered size of a window:
//   inline constexpr StringSetting kWindowSize{kLayoutKey, u"WH"};
// and a new key is one line too. A key or name with "%d"/"%s" in it is a pattern that its user
// fills in with Format: the screen size and layout name of kLayoutKey, given to ReadSetting and
// WriteSetting as the key path; the number of "Server%d". Only the keys below
// "Software\TALVO\ZorTools" are ever written.
#pragma once

#include <cstdint>

#include "platform/Registry.h"

namespace zor {

// A key: its hive and its path below it, ending in a backslash (a sub key's path is relative).
struct SettingsKey {
  platform::Hive hive;
  const char16_t* path;
};

// A DWORD value, read as a signed number.
struct DwordSetting {
  SettingsKey key;
  const char16_t* name;
  std::int32_t fallback;
};

// A string value; missing, it reads as empty. With dwordAsText a DWORD value is taken too, as its
// decimal text.
struct StringSetting {
  SettingsKey key;
  const char16_t* name;
  bool dwordAsText = false;
};

namespace settings {

using enum platform::Hive;

// The maker's part of every key of the installed software.
inline constexpr char16_t kMakerKey[] = u"Software\\TALVO\\";

// The monitor's own key: its settings, written on close.
inline constexpr SettingsKey kMonitorKey{CurrentUser, u"Software\\TALVO\\ZorTools\\ZorMonitor\\"};
inline constexpr DwordSetting kRefreshTime{kMonitorKey, u"RefreshTime", 30};  // seconds, 10 or more
inline constexpr DwordSetting kCurrentPage{kMonitorKey, u"CurrentPage", 0};
inline constexpr DwordSetting kLanguage{kMonitorKey, u"Language", 0};  // 0: the user's default
inline constexpr StringSetting kSelectedServer{kMonitorKey, u"Server"};
inline constexpr StringSetting kListedServer{kMonitorKey, u"Server%d"};  // 1, 2, ... in list order
// The second place of the full-login-name switch (the first is kFullLoginName); -1: absent.
inline constexpr DwordSetting kMonitorFullLoginName{kMonitorKey, u"FullLoginName", -1};

// The tools' keys.
inline constexpr SettingsKey kToolsKey{CurrentUser, u"Software\\TALVO\\ZorTools\\"};
inline constexpr SettingsKey kMonitoringDlgKey{CurrentUser,
                                               u"Software\\TALVO\\ZorTools\\MonitoringDlg\\"};
inline constexpr DwordSetting kFullLoginName{kMonitoringDlgKey, u"FullLoginName", -1};
inline constexpr SettingsKey kServerConfigKey{CurrentUser,
                                              u"Software\\TALVO\\ZorTools\\ZorConfig\\"};
inline constexpr StringSetting kDefaultServer{kServerConfigKey, u"Server"};
// The window's layout, per screen size ("Screen%dx%d") and layout name.
inline constexpr SettingsKey kLayoutKey{CurrentUser,
                                        u"Software\\TALVO\\ZorTools\\Layout\\Screen%dx%d\\%s\\"};
// A dialog's position "x,y", size "w,h" and placement (kLayoutMaximised: maximised).
inline constexpr StringSetting kLayoutPosition{kLayoutKey, u"XY"};
inline constexpr StringSetting kLayoutSize{kLayoutKey, u"WH"};
inline constexpr DwordSetting kLayoutPlacement{kLayoutKey, u"WP", 0};
inline constexpr std::int32_t kLayoutMaximised = 2;
// The list pages: column widths "w,w,...", sort state "column;order" and pane heights.
inline constexpr StringSetting kLicenseListWidths{kLayoutKey, u"ListLicenseW"};
inline constexpr StringSetting kLicenseListSort{kLayoutKey, u"ListLicenseSort"};
inline constexpr StringSetting kLicenseListHeights{kLayoutKey, u"ListLicenseH"};
inline constexpr StringSetting kUserListWidths{kLayoutKey, u"ListUserW"};
inline constexpr StringSetting kUserListSort{kLayoutKey, u"ListUserSort"};
inline constexpr StringSetting kUserListHeights{kLayoutKey, u"ListUserH"};

// What the report dialog remembers of its last successful OK.
inline constexpr SettingsKey kReportingKey{CurrentUser,
                                           u"Software\\TALVO\\ZorTools\\ZorMonitor\\Reporting\\"};
inline constexpr StringSetting kReportXmlFile{kReportingKey, u"XmlFile"};
inline constexpr DwordSetting kReportTimeZone{kReportingKey, u"TimeZone", 0};  // 1: local time
inline constexpr DwordSetting kReportTime{kReportingKey, u"Time", 0};          // 1: last period
inline constexpr StringSetting kReportLast{kReportingKey, u"Last"};            // "number;unit"
inline constexpr StringSetting kReportFrom{kReportingKey, u"From"};  // "dd.mm.yyyy hh:mm:ss"
inline constexpr StringSetting kReportTo{kReportingKey, u"To"};
inline constexpr DwordSetting kReportReadDirect{kReportingKey, u"ReadDirect", 0};  // 1: on
inline constexpr StringSetting kReportZorPath{kReportingKey, u"ZorPath"};

// The client's key; read only.
inline constexpr SettingsKey kClientKey{CurrentUser, u"Software\\TALVO\\LQAV\\"};
inline constexpr SettingsKey kClientInstallationKey{CurrentUser,
                                                    u"Software\\TALVO\\LQAV\\Installation\\"};
inline constexpr StringSetting kClientServer{kClientInstallationKey, u"Server%d"};  // 0 to 9
inline constexpr DwordSetting kBusyRetryCount{kClientInstallationKey, u"MaxWaitServerwhileBusy",
                                              100};  // 0 or less counts as 100

// The installed products; read only.
inline constexpr SettingsKey kOvkKey{LocalMachine, u"Software\\TALVO\\OVK\\"};
inline constexpr SettingsKey kLicenseKey{LocalMachine, u"Software\\TALVO\\License\\"};
inline constexpr SettingsKey kZorKey{LocalMachine, u"Software\\TALVO\\ZOR\\"};
inline constexpr StringSetting kReportPath{kZorKey, u"ReportPath"};
inline constexpr StringSetting kCodePage{kZorKey, u"CodePage", true};  // a name or a number
// Below the key of each of the three products: its paths relative to that key.
inline constexpr SettingsKey kInstallDirectoriesKey{LocalMachine, u"InstallInfo\\Directories"};
inline constexpr SettingsKey kInstallDataKey{LocalMachine, u"InstallData"};
inline constexpr StringSetting kCommonRoot{kInstallDirectoriesKey, u"CommonRoot"};
inline constexpr StringSetting kDataRoot{kInstallDirectoriesKey, u"DataRoot"};
inline constexpr StringSetting kProgramRoot{kInstallDirectoriesKey, u"ProgramRoot"};
inline constexpr StringSetting kInstallCommonRoot{kInstallDataKey, u"CommonRoot"};

// The platform's; read only.
inline constexpr SettingsKey kOleKey{LocalMachine, u"Software\\Microsoft\\Ole\\"};
inline constexpr StringSetting kEnableDcom{kOleKey, u"EnableDCOM"};  // exactly "Y": on
// A registered type library: library id, major and minor version, "win64" or "win32".
inline constexpr SettingsKey kTypeLibraryKey{ClassesRoot, u"TypeLib\\%s\\%d.%d\\0\\%s\\"};
inline constexpr StringSetting kTypeLibraryFile{kTypeLibraryKey, u""};  // the default value

}  // namespace settings
}  // namespace zor
