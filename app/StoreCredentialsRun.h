// "zormonitor -storecredentials -Servername:NAME": asks for the credentials of a server computer
// on the terminal, logs on with them, and keeps them in the desktop's secret store for later runs
// (silent batch runs among them), which find them there without asking.
#pragma once

#include "app/ZorMonitorArgument.h"
#include "server/MonitorManagerCL.h"

namespace zor {

// 0 when the server accepted the connection (with credentials now stored, or needing none);
// 1 when it did not; 2 when there is no server name or no terminal to ask on.
int RunStoreCredentials(CMonitorManagerCL& manager, const CZorMonitorArgument& args);

}  // namespace zor
