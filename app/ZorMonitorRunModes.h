// The run modes of zormonitor: the batch report run, and the monitor window of the user interface
// (a build without one says so).
#pragma once

#include <functional>

#include "app/LITFile.h"
#include "app/RunModes.h"

namespace zor {

// Runs the monitor window modally until it is closed; its result is the exit status.
using MonitorWindowRunner = std::function<int(CMonitorManagerCL& manager)>;

class ZorMonitorRunModes : public RunModes {
 public:
  // The name table must outlive the modes. Without a window runner, monitor mode says that the
  // window is not available.
  explicit ZorMonitorRunModes(const CLITFile& names, MonitorWindowRunner window = nullptr)
      : names_(names), window_(std::move(window)) {}

  // The exit status of CBatchReportRun.
  int RunBatchReport(CMonitorManagerCL& manager, const CZorMonitorArgument& args) override;
  // Connects the full-login-name setting to the shown computer names, then runs the window. Ends
  // with 0, as monitor mode always does.
  int RunMonitorDialog(CMonitorManagerCL& manager) override;

 private:
  const CLITFile& names_;
  MonitorWindowRunner window_;
};

}  // namespace zor
