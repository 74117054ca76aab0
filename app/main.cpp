// zormonitor: the monitor of ZOR license servers.
#include "app/RunModes.h"
#include "app/ZorMonitorApp.h"
#include "platform/rpc/GrpcTransport.h"

int main(int argc, char** argv) {
  // Servers that are not in this process are reached over gRPC.
  zor::platform::InstallGrpcTransport();
  zor::CZorMonitorApp& app = zor::CZorMonitorApp::Instance();
  zor::UnavailableRunModes modes;
  const int status = app.InitInstance(argc, argv, modes);
  app.ExitInstance();
  return status;
}
