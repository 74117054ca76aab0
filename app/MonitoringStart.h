// Start-up of the unattended programs that watch a server (zor-check, zor-exporter): locale,
// installation directories and code page, the program's version and name as log-on sends them,
// and the installation's name table. Nothing is shown: a missing language module or name table
// only leaves the stand-in names.
#pragma once

#include "app/LITFile.h"
#include "server/MonitorManagerCL.h"

namespace zor {

void StartMonitoringProgram(CMonitorManagerCL& manager, CLITFile& nameTable);

}  // namespace zor
