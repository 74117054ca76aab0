// Monitor mode hands over to the window with the full-login-name setting connected.
#include <gtest/gtest.h>

#include "app/MonitorSettings.h"
#include "app/ZorMonitorRunModes.h"
#include "platform/MemoryRegistry.h"
#include "serverdata/ShownComputerName.h"
#include "support/ScopedSystemRegistry.h"

namespace zor {
namespace {

// Runs once with FullLoginName 0 and once with 1, each time in a fresh in-memory registry. The
// switch is reset first so the value is read anew. The window callback returns 5, yet
// RunMonitorDialog returns 0. With 1 the whole name "NB-7:!2" is shown, with 0 only the part
// before the colon. The last two calls disconnect the source and reset the switch, so the next
// round starts unconnected.
TEST(ZorMonitorRunModesTest, TheWindowSeesComputerNamesAsTheSettingSays) {
  for (std::uint32_t setting : {0u, 1u}) {
    platform::MemoryRegistry registry;
    test::ScopedSystemRegistry scoped(registry);
    platform::RegValue value;
    value.type = platform::RegType::Dword;
    value.dword = setting;
    ASSERT_EQ(registry.CreateKey(platform::Hive::CurrentUser,
                                 u"Software\\TALVO\\ZorTools\\MonitoringDlg\\"),
              platform::kRegOk);
    ASSERT_EQ(
        registry.SetValue(platform::Hive::CurrentUser,
                          u"Software\\TALVO\\ZorTools\\MonitoringDlg\\", u"FullLoginName", value),
        platform::kRegOk);
    ResetFullLoginNameSwitch();
    CLITFile names;
    String shown;
    ZorMonitorRunModes modes(names, [&](CMonitorManagerCL&) {
      shown = ShownComputerName(u"NB-7:!2");
      return 5;
    });
    CMonitorManagerCL manager;
    EXPECT_EQ(modes.RunMonitorDialog(manager), 0);  // monitor mode always ends with 0
    EXPECT_EQ(shown, setting == 1 ? u"NB-7:!2" : u"NB-7");
    SetFullLoginNameSource(nullptr);
    ResetFullLoginNameSwitch();
  }
}

}  // namespace
}  // namespace zor
