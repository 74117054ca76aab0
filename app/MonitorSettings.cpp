#include "app/MonitorSettings.h"

#include <new>
#include <optional>

#include "app/QrvGuardRegistry.h"
#include "foundation/Format.h"
#include "foundation/StatusCodes.h"
#include "platform/RegistryHiveFile.h"
#include "platform/UserLocale.h"

namespace zor {
namespace {

constexpr char16_t kServer[] = u"Server";

// Names match as the store matches them, the same in every locale.
bool SameName(StringView a, StringView b) {
  return platform::RegistryHiveFile::SameName(a, b);
}

bool HoldsServer(const String& name) {
  return name.find(kServer) != String::npos;
}

std::optional<std::int32_t> g_fullLoginName;

}  // namespace

bool LoadMonitorSettings(MonitorSettings& settings) {
  settings.refreshTime = 0;
  settings.currentPage = 0;
  settings.selectedServer.clear();
  settings.furtherServers.clear();
  bool found = false;
  try {
    CQrvGuardRegistry reg;
    reg.SelectMonitorKey();
    if (reg.OpenKey() == 0) {
      String name;
      for (std::uint32_t index = 0; reg.EnumValueName(index, name) == 0; ++index) {
        if (SameName(name, u"RefreshTime")) {
          settings.refreshTime = reg.ReadDword(name, 0);
        } else if (SameName(name, u"CurrentPage")) {
          settings.currentPage = reg.ReadDword(name, 0);
        } else if (SameName(name, kServer)) {
          settings.selectedServer = reg.ReadString(name);
          found = true;
        } else if (HoldsServer(name)) {
          found = true;
          String server = reg.ReadString(name);
          if (!server.empty()) settings.furtherServers.push_back(std::move(server));
        }
      }
    }
  } catch (const std::bad_alloc&) {
  }
  if (settings.refreshTime < MonitorSettings::kMinRefreshTime) {
    settings.refreshTime = MonitorSettings::kDefaultRefreshTime;
  }
  return found;
}

long SaveMonitorSettings(const MonitorSettings& settings, bool ownsServerList) {
  try {
    CQrvGuardRegistry reg;
    reg.SelectMonitorKey();
    // Every server value goes, so that a shorter list leaves no stale "ServerN" behind.
    std::vector<String> stale;
    if (ownsServerList && reg.OpenKey() == 0) {
      String name;
      for (std::uint32_t index = 0; reg.EnumValueName(index, name) == 0; ++index) {
        if (HoldsServer(name)) stale.push_back(name);
      }
    }
    if (reg.CreateKey() != 0) return kStatusRegistryFailed;
    long first = 0;
    auto note = [&first](long rc) {
      if (first == 0) first = rc;
    };
    for (const String& name : stale) note(reg.DeleteValue(name));
    if (ownsServerList) {
      note(reg.WriteString(kServer, settings.selectedServer));
      int n = 1;
      for (const String& server : settings.furtherServers) {
        note(reg.WriteString(Format(u"Server%d", n++), server));
      }
    }
    note(reg.WriteDword(u"CurrentPage", static_cast<std::uint32_t>(settings.currentPage)));
    note(reg.WriteDword(u"RefreshTime", static_cast<std::uint32_t>(settings.refreshTime)));
    note(reg.WriteDword(u"Language", settings.language));
    return first;
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

long WriteRefreshTime(std::int32_t seconds) {
  CQrvGuardRegistry reg;
  reg.SelectMonitorKey();
  if (reg.CreateKey() != 0) return kStatusRegistryFailed;
  return reg.WriteDword(u"RefreshTime", static_cast<std::uint32_t>(seconds));
}

std::uint16_t ReadLanguageSetting() {
  CQrvGuardRegistry reg;
  reg.SelectMonitorKey();
  if (reg.OpenKey() != 0) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(reg.ReadDword(u"Language", 0)) &
                                    0xFFFF);
}

std::uint16_t UiLanguageId() {
  std::uint16_t id = ReadLanguageSetting();
  return id != 0 ? id : platform::UserDefaultLanguageId();
}

std::int32_t FullLoginNameSwitch() {
  if (!g_fullLoginName) {
    CQrvGuardRegistry reg;
    reg.SelectToolsKey();
    std::int32_t value = -1;
    if (reg.OpenKey(u"MonitoringDlg") == 0) value = reg.ReadDword(u"FullLoginName", -1);
    if (value == -1) {
      reg.SelectMonitorKey();
      if (reg.OpenKey() == 0) value = reg.ReadDword(u"FullLoginName", -1);
    }
    g_fullLoginName = value == -1 ? 0 : value;
  }
  return *g_fullLoginName;
}

void ResetFullLoginNameSwitch() {
  g_fullLoginName.reset();
}

}  // namespace zor
