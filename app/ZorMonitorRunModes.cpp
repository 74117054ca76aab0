#include "app/ZorMonitorRunModes.h"

#include "app/BatchReportRun.h"
#include "app/LITNameSource.h"
#include "platform/UserInteraction.h"

namespace zor {

int ZorMonitorRunModes::RunBatchReport(CMonitorManagerCL& manager,
                                       const CZorMonitorArgument& args) {
  const CLITNameSource names(names_);
  CBatchReportRun run(manager, &names, SystemClock());
  return run.Run(args);
}

int ZorMonitorRunModes::RunMonitorDialog(CMonitorManagerCL& manager) {
  UnavailableRunModes unavailable;
  return unavailable.RunMonitorDialog(manager);
}

}  // namespace zor
