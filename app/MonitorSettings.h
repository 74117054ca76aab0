// The monitor's own settings under the current user's monitor key, and the switches read from the
// tools keys.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "server/SettingsTable.h"

namespace zor {

struct MonitorSettings {
  static constexpr std::int32_t kDefaultRefreshTime = settings::kRefreshTime.fallback;
  static constexpr std::int32_t kMinRefreshTime = 10;

  std::int32_t refreshTime = kDefaultRefreshTime;  // seconds
  std::int32_t currentPage = settings::kCurrentPage.fallback;
  String selectedServer;
  std::vector<String> furtherServers;  // in list order
  // Saved only; start-up reads it through ReadLanguageSetting.
  std::uint32_t language = 0;
};

// Fills refreshTime, currentPage, selectedServer and furtherServers from the monitor key ("Server"
// in any case is the selected server, any other name holding "Server" in this case a further one).
// A refresh time below 10, or none, becomes 30. Returns whether any server value was found.
bool LoadMonitorSettings(MonitorSettings& settings);

// Writes the settings back. With ownsServerList every value whose name holds "Server" is replaced
// by "Server" and "Server1".."ServerN" in list order; "CurrentPage", "RefreshTime" and "Language"
// are always written. 0, or the first failure's status (callers ignore it).
long SaveMonitorSettings(const MonitorSettings& settings, bool ownsServerList);

// Stores a new refresh period at once ("RefreshTime").
long WriteRefreshTime(std::int32_t seconds);

// The low 16 bits of "Language" in the monitor key; 0 when missing or zero there.
std::uint16_t ReadLanguageSetting();

// "FullLoginName" of the tools key "MonitoringDlg", else of the monitor key, else 0; read once
// and kept for the rest of the process. Above 0: login names are shown whole.
std::int32_t FullLoginNameSwitch();
inline bool ShowFullLoginNames() {
  return FullLoginNameSwitch() > 0;
}
// Forgets the kept switch (tests).
void ResetFullLoginNameSwitch();

}  // namespace zor
