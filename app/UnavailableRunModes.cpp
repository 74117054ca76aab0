#include <cstdio>

#include "app/RunModes.h"

namespace zor {

int UnavailableRunModes::RunBatchReport(CMonitorManagerCL&, const CZorMonitorArgument&) {
  std::fputs(
      "zormonitor: batch report mode is not available in this build yet; no report was made.\n",
      stderr);
  return 2;
}

int UnavailableRunModes::RunMonitorDialog(CMonitorManagerCL&) {
  std::fputs("zormonitor: the monitor window is not available in this build yet.\n", stderr);
  // Monitor mode ends with 0 whatever happened in it; only batch runs report their outcome.
  return 0;
}

}  // namespace zor
