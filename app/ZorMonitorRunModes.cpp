#include "app/ZorMonitorRunModes.h"

#include <optional>

#include "app/BatchReportRun.h"
#include "app/LITNameSource.h"
#include "app/MonitorSettings.h"
#include "platform/TerminalUserInteraction.h"
#include "platform/UserInteraction.h"
#include "serverdata/ShownComputerName.h"

namespace zor {

int ZorMonitorRunModes::RunBatchReport(CMonitorManagerCL& manager,
                                       const CZorMonitorArgument& args) {
  const CLITNameSource names(names_);
  CBatchReportRun run(manager, &names, SystemClock());
  // Started from a terminal, a run that may show things asks there: the credential prompt and
  // the wait for a lost server. Without one it gives up as a silent run does.
  std::optional<platform::TerminalUserInteraction> terminal;
  if (!args.Silent() && platform::TerminalUserInteraction::Available()) {
    terminal.emplace();
    run.SetUserInteraction(&*terminal);
  }
  return run.Run(args);
}

int ZorMonitorRunModes::RunMonitorDialog(CMonitorManagerCL& manager) {
  // The window shows computer names whole or cut as the settings say.
  SetFullLoginNameSource(&FullLoginNameSwitch);
  if (!window_) {
    UnavailableRunModes unavailable;
    return unavailable.RunMonitorDialog(manager);
  }
  window_(manager);
  // Monitor mode ends with 0 whatever happened in it.
  return 0;
}

}  // namespace zor
