/*
 * Loads and saves the monitor's own settings in the current user's monitor key through
 * CQrvGuardRegistry, and reads single switches from the settings table. Loading enumerates every
 * value name and sorts each into refresh time, page, selected server or further server. Saving
 * rewrites the server list only when the caller owns it. The full-login-name switch is read once
 * and kept in a process-wide optional until it is reset.
 */
#include "app/MonitorSettings.h"

#include <new>
#include <optional>

#include "foundation/Format.h"
#include "foundation/StatusCodes.h"
#include "platform/RegistryHiveFile.h"
#include "platform/UserLocale.h"
#include "server/QrvGuardRegistry.h"

namespace zor {
namespace {

using settings::kCurrentPage;
using settings::kLanguage;
using settings::kListedServer;
using settings::kRefreshTime;
using settings::kSelectedServer;

// Names match as the store matches them, the same in every locale.
bool SameName(StringView a, StringView b) {
  return platform::RegistryHiveFile::SameName(a, b);
}

// "Server" and every "Server%d" of the list, and any other name holding the word.
bool HoldsServer(const String& name) {
  return name.find(kSelectedServer.name) != String::npos;
}

std::optional<std::int32_t> g_fullLoginName;

}  // namespace

bool LoadMonitorSettings(MonitorSettings& settings) {
  // Defaults come first, so a missing key or an out-of-memory stop still leaves a usable result.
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
        if (SameName(name, kRefreshTime.name)) {
          settings.refreshTime = reg.ReadDword(name, 0);
        } else if (SameName(name, kCurrentPage.name)) {
          settings.currentPage = reg.ReadDword(name, kCurrentPage.fallback);
        } else if (SameName(name, kSelectedServer.name)) {
          settings.selectedServer = reg.ReadString(name);
          found = true;
        } else if (HoldsServer(name)) {
          // A listed server counts as found even when its text is empty, though the empty text is
          // not kept.
          found = true;
          String server = reg.ReadString(name);
          if (!server.empty()) settings.furtherServers.push_back(std::move(server));
        }
      }
    }
  } catch (const std::bad_alloc&) {
  }
  // This also catches a missing value, which leaves 0: both 0 and 5 become the default.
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
    // Names are gathered before any deletion, so removing values cannot shift the indices the
    // enumeration walks.
    if (ownsServerList && reg.OpenKey() == 0) {
      String name;
      for (std::uint32_t index = 0; reg.EnumValueName(index, name) == 0; ++index) {
        if (HoldsServer(name)) stale.push_back(name);
      }
    }
    if (reg.CreateKey() != 0) return kStatusRegistryFailed;
    long first = 0;
    // Keeps the first failing status while every later write is still tried.
    auto note = [&first](long rc) {
      if (first == 0) first = rc;
    };
    for (const String& name : stale) note(reg.DeleteValue(name));
    if (ownsServerList) {
      note(reg.Write(kSelectedServer, settings.selectedServer));
      // Further servers are numbered from 1, after "Server" itself.
      int n = 1;
      for (const String& server : settings.furtherServers) {
        note(reg.WriteString(Format(kListedServer.name, n++), server));
      }
    }
    note(reg.Write(kCurrentPage, static_cast<std::uint32_t>(settings.currentPage)));
    note(reg.Write(kRefreshTime, static_cast<std::uint32_t>(settings.refreshTime)));
    note(reg.Write(kLanguage, settings.language));
    return first;
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

long WriteRefreshTime(std::int32_t seconds) {
  return WriteSetting(kRefreshTime, static_cast<std::uint32_t>(seconds));
}

std::uint16_t ReadLanguageSetting() {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(ReadSetting(kLanguage)) & 0xFFFF);
}

std::int32_t FullLoginNameSwitch() {
  if (!g_fullLoginName) {
    // -1 is "absent" in both places.
    std::int32_t value = ReadSetting(settings::kFullLoginName);
    if (value == -1) value = ReadSetting(settings::kMonitorFullLoginName);
    g_fullLoginName = value == -1 ? 0 : value;
  }
  return *g_fullLoginName;
}

void ResetFullLoginNameSwitch() {
  g_fullLoginName.reset();
}

}  // namespace zor
