// Access to the settings store: short-lived objects pointed at one key, opened, read or written and
// closed again. Nothing is held between accesses. The keys and values are those of
// server/SettingsTable.h.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/StatusCodes.h"
#include "foundation/String.h"
#include "platform/Registry.h"
#include "server/SettingsTable.h"

namespace zor {

// Access flags as the platform registry knows them; the "extra" flags of OpenKey and CreateKey are
// added to read or write access. Only the value-setting right decides whether the key may be
// written through; the view flags change nothing in this store.
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kKeySetValue = 0x0002;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyWrite = 0x20006;
inline constexpr std::uint32_t kKeyWow64_64Key = 0x0100;
inline constexpr std::uint32_t kKeyWow64_32Key = 0x0200;

// Products whose installation values lie under the local machine.
enum class InstallProduct { Ovk, License, Zor };

class CQrvGuardRegistry {
 public:
  // Current user, "Software\TALVO\LQAV\".
  CQrvGuardRegistry();
  virtual ~CQrvGuardRegistry();
  CQrvGuardRegistry(const CQrvGuardRegistry&) = delete;
  CQrvGuardRegistry& operator=(const CQrvGuardRegistry&) = delete;

  void SelectMonitorKey();
  void SelectToolsKey();
  // "Software\TALVO\" + subPath, current user.
  void SelectTalvoKey(StringView subPath);
  // The client's key under the current root.
  void SelectClientKey();
  void SelectInstallKey(InstallProduct product);
  // Any key of any hive (keys outside the maker's tree: the component settings, type libraries).
  void SelectKey(platform::Hive root, StringView path);
  // A key of the settings table; one with a pattern is filled in and given to SelectKey.
  void Select(const SettingsKey& key) { SelectKey(key.hive, key.path); }

  // Closes an open key; appends subKey and a backslash to the path (they stay part of it) and
  // opens root\path for reading. 0, or kStatusRegistryFailed with the platform error in rawError.
  long OpenKey(const char16_t* subKey = nullptr, long* rawError = nullptr,
               std::uint32_t extraAccess = 0);
  // As OpenKey, for writing, creating missing keys.
  long CreateKey(const char16_t* subKey = nullptr, long* rawError = nullptr,
                 std::uint32_t extraAccess = 0);
  void CloseKey();
  bool IsOpen() const { return open_; }

  // The text of a string value; with dwordAsText a DWORD value as decimal text ("%d"). Empty when
  // no key is open, the value is missing or has another type.
  String ReadString(StringView name, bool dwordAsText = false);
  // The DWORD value, or defaultValue when no key is open or it cannot be read as a DWORD.
  std::int32_t ReadDword(StringView name, std::int32_t defaultValue);
  // 0, or kStatusRegistryFailed when no key is open for writing or the write fails.
  long WriteString(StringView name, StringView text);
  long WriteDword(StringView name, std::uint32_t value);
  // Opens the key for writing first when none is open, and closes it again afterwards.
  long DeleteValue(StringView name, std::uint32_t extraAccess = 0);
  // The name of the value at index: 0 while there are values, the platform error after the last
  // one; kStatusRegistryFailed and an empty name when no key is open.
  long EnumValueName(std::uint32_t index, String& name);

  // A value of the settings table in the open key, as ReadDword, ReadString, WriteDword and
  // WriteString do it; a DWORD reads as its fallback when it cannot be read.
  std::int32_t Read(const DwordSetting& setting) {
    return ReadDword(setting.name, setting.fallback);
  }
  String Read(const StringSetting& setting) {
    return ReadString(setting.name, setting.dwordAsText);
  }
  long Write(const DwordSetting& setting, std::uint32_t value) {
    return WriteDword(setting.name, value);
  }
  long Write(const StringSetting& setting, StringView text) {
    return WriteString(setting.name, text);
  }

  const String& KeyPath() const { return path_; }
  platform::Hive Root() const { return root_; }

 protected:
  long Open(const char16_t* subKey, long* rawError, std::uint32_t access, bool create);

  String path_;
  platform::Hive root_ = platform::Hive::CurrentUser;
  // The open key stays the one that was opened even when the object is pointed elsewhere.
  bool open_ = false;
  bool writable_ = false;
  platform::Hive openRoot_ = platform::Hive::CurrentUser;
  String openPath_;
};

class CQrvGuardRegistryEx : public CQrvGuardRegistry {
 public:
  static constexpr int kMaxClientServers = 10;
  int MaxClientServers() const { return kMaxClientServers; }
};

// The ZOR client's release settings: the sub key "Installation" of the client key.
class CQrvGuardReleaseRegistry : public CQrvGuardRegistryEx {
 public:
  // The configured servers, "Server9" down to "Server0", empty ones skipped.
  std::vector<String> ReadClientServerList();
  // "MaxWaitServerwhileBusy"; 100 when missing or not above 0.
  std::int32_t ReadBusyRetryCount();
};

// The local server's installation: local machine, "Software\TALVO\ZOR\".
class CRegistryServer : public CQrvGuardRegistry {
 public:
  CRegistryServer();
  // "ReportPath"; empty when the key or value is missing. The key is closed again.
  String GetReportPath();
};

// The configuration tool's settings: current user, "Software\TALVO\ZorTools\ZorConfig\".
class CServerConfigRegistry : public CQrvGuardRegistry {
 public:
  CServerConfigRegistry();
  // Reads "Server" into DefaultServer() and returns it; empty when missing.
  const String& ReadDefaultServer();
  const String& DefaultServer() const { return defaultServer_; }

 private:
  String defaultServer_;
};

// One value of the settings table, its key opened for this access alone. keyPath is the path of a
// pattern key as its caller filled it in (Format of the key's path); empty for the key itself.
// Reading gives the value, or the fallback (empty for a string) when the key or the value is
// missing; writing creates the key when missing: 0, or kStatusRegistryFailed.
std::int32_t ReadSetting(const DwordSetting& setting, StringView keyPath = {});
String ReadSetting(const StringSetting& setting, StringView keyPath = {});
long WriteSetting(const DwordSetting& setting, std::uint32_t value, StringView keyPath = {});
long WriteSetting(const StringSetting& setting, StringView text, StringView keyPath = {});

}  // namespace zor
