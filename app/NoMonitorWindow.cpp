/*
 * Prints on standard error that this build has no window and returns 0, ignoring every argument.
 */
#include <cstdio>

#include "ui/MonitorWindow.h"

namespace zor {

int RunMonitorWindow(CMonitorManagerCL&, const CLITFile&, int&, char**) {
  std::fputs("zormonitor: this build has no monitor window; use -createreport.\n", stderr);
  return 0;
}

}  // namespace zor
