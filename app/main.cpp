// zormonitor: the monitor of ZOR license servers.
//
// Exit status of a batch run ("-createreport"): 0 the report was written; 1 no connection, no
// reporting offered, or the report run failed or had nothing to write; 2 an argument failed its
// check; 3 no language module. Monitor mode ends with 0.
#include "app/ZorMonitorApp.h"
#include "app/ZorMonitorRunModes.h"
#include "platform/HeapTuning.h"
#include "platform/rpc/GrpcTransport.h"
#include "ui/MonitorWindow.h"
#include "zormonitor_usage.h"

int main(int argc, char** argv) {
  // Switches no run knows otherwise: the answer needs neither settings nor a window.
  if (const auto answered = zor::AnswerUsageSwitches(argc, argv, zor::kProgramUsage)) {
    return *answered;
  }
  zor::platform::KeepLargeBlocksForReuse();
  // Servers that are not in this process are reached over gRPC.
  zor::platform::InstallGrpcTransport();
  zor::CZorMonitorApp& app = zor::CZorMonitorApp::Instance();
  // The window system is started only in monitor mode, so batch runs stay headless.
  zor::ZorMonitorRunModes modes(app.NameTable(), [&](zor::CMonitorManagerCL& manager) {
    return zor::RunMonitorWindow(manager, app.NameTable(), argc, argv);
  });
  const int status = app.InitInstance(argc, argv, modes);
  app.ExitInstance();
  return status;
}
