// The run modes of zormonitor: the batch report run, and the monitor window, which this build
// does not have yet.
#pragma once

#include "app/LITFile.h"
#include "app/RunModes.h"

namespace zor {

class ZorMonitorRunModes : public RunModes {
 public:
  // The name table must outlive the modes.
  explicit ZorMonitorRunModes(const CLITFile& names) : names_(names) {}

  // The exit status of CBatchReportRun.
  int RunBatchReport(CMonitorManagerCL& manager, const CZorMonitorArgument& args) override;
  // Says that the window is not available and ends with 0, as monitor mode always does.
  int RunMonitorDialog(CMonitorManagerCL& manager) override;

 private:
  const CLITFile& names_;
};

}  // namespace zor
