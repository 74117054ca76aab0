// The monitor window, the one run mode that needs a display. A build with the user interface
// links its implementation; a build without one links NoMonitorWindow.cpp.
#pragma once

#include "app/LITFile.h"
#include "server/MonitorManagerCL.h"

namespace zor {

// Opens the main dialog on the desktop and runs it until it is closed. Without a display, or
// when its templates cannot be loaded, it says so and returns. argc and argv are the program's,
// for the window system; they must live as long as the call.
int RunMonitorWindow(CMonitorManagerCL& manager, const CLITFile& names, int& argc, char** argv);

}  // namespace zor
