// zormonitor: the monitor of ZOR license servers.
#include "app/RunModes.h"
#include "app/ZorMonitorApp.h"

int main(int argc, char** argv) {
  zor::CZorMonitorApp& app = zor::CZorMonitorApp::Instance();
  zor::UnavailableRunModes modes;
  const int status = app.InitInstance(argc, argv, modes);
  app.ExitInstance();
  return status;
}
