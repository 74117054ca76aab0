#include "server/MonitorManagerCL.h"

#include "server/ComSetup.h"

namespace zor {

CMonitorManagerCL::~CMonitorManagerCL() { ReleaseProcessResources(); }

void CMonitorManagerCL::ReleaseProcessResources() { UninitialiseCom(); }

}  // namespace zor
