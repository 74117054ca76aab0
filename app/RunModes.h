// The two run modes that start-up hands over to.
#pragma once

#include "app/ZorMonitorArgument.h"
#include "server/MonitorManagerCL.h"

namespace zor {

class RunModes {
 public:
  virtual ~RunModes() = default;
  // The batch report run; its result is the process's exit status.
  virtual int RunBatchReport(CMonitorManagerCL& manager, const CZorMonitorArgument& args) = 0;
  // The monitor dialog, shown modally until the user closes it.
  virtual int RunMonitorDialog(CMonitorManagerCL& manager) = 0;
};

// Modes of a build that has neither yet: each says so on standard error; the batch run fails
// (2), monitor mode ends with 0 as it always does.
class UnavailableRunModes : public RunModes {
 public:
  int RunBatchReport(CMonitorManagerCL& manager, const CZorMonitorArgument& args) override;
  int RunMonitorDialog(CMonitorManagerCL& manager) override;
};

}  // namespace zor
