// The monitor window against a big server: the real main dialog on the offscreen platform,
// connected to a zor-simulator, with the time of one refresh of each page, of sorting each list,
// and the memory of the process. Not a test: it prints the figures.
//
//   window_bench <server name> [rounds]     (ZOR_REGISTRY_DIR names the prepared settings store)
#include <QApplication>
#include <QHeaderView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/MonitorSettings.h"
#include "app/ProgramStart.h"
#include "platform/ResourceModule.h"
#include "platform/rpc/GrpcTransport.h"
#include "server/ComSetup.h"
#include "server/MonitorManagerCL.h"
#include "ui/TabPageLicense.h"
#include "ui/TabPageUser.h"
#include "ui/ZorMonitorDlg.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// "VmRSS" or "VmHWM" of this process, in KiB.
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  }
  return -1;
}

template <typename F>
double Best(int rounds, F&& run) {
  double best = 1e18;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, Milliseconds(Clock::now() - start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: window_bench <server name> [rounds]\n", stderr);
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  zor::platform::InstallGrpcTransport();
  // What the program's start does before its window: the installation's directories, where the
  // server files are found, and the component runtime the server objects come from.
  zor::BeginProgramStart();
  std::int32_t comResult = 0;
  zor::InitialiseCom(comResult);
  QApplication application(argc, argv);

  std::error_code ec;
  const auto bin = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  int status = 0;
  auto module =
      zor::platform::ResourceModule::Load((bin / "en-US/ClientToolsResU.dll").string(), status);
  if (!module) {
    std::fprintf(stderr, "window_bench: no language module beside %s\n", bin.c_str());
    return 1;
  }
  zor::CMonitorManagerCL manager;
  manager.SetResourceModule(std::move(module), 1033, 23);
  manager.SetProgramVersion(u"1.0.0");

  const long rssBefore = StatusKiB("VmRSS:");
  zor::MonitorSettings settings;
  settings.selectedServer = zor::String(argv[1], argv[1] + std::strlen(argv[1]));
  zor::SaveMonitorSettings(settings, true);

  const auto openStart = Clock::now();
  zor::ui::CZorMonitorDlg dialog(manager, nullptr);
  QString error;
  if (!dialog.Create(error)) {
    std::fprintf(stderr, "window_bench: %s\n", error.toLocal8Bit().constData());
    return 1;
  }
  dialog.show();
  QApplication::processEvents();
  const double open = Milliseconds(Clock::now() - openStart);
  if (manager.CurrentServer() == nullptr || manager.CurrentServer()->AbortState() != 0) {
    std::fputs("window_bench: the server was not reached\n", stderr);
    return 1;
  }

  // The first show of a page loads it whole; later refreshes of the License page update the rows in
  // place while the server's licenses stay unchanged.
  double firstLoad[3] = {open, 0, 0};
  auto refreshPage = [&](int page) {
    const auto start = Clock::now();
    dialog.Tabs()->setCurrentIndex(page);
    QApplication::processEvents();
    if (page != 0) firstLoad[page] = Milliseconds(Clock::now() - start);
    return Best(rounds, [&] {
      dialog.Refresh();
      QApplication::processEvents();
    });
  };
  const double users = refreshPage(zor::ui::CZorMonitorDlg::kUserPage);
  const int userRows = dialog.UserPage()->Model().rowCount();
  const double sortUsers = Best(rounds, [&] {
    dialog.UserPage()->SortByColumn(1);
    QApplication::processEvents();
  });
  const double licenses = refreshPage(zor::ui::CZorMonitorDlg::kLicensePage);
  const int licenseRows = dialog.LicensePage()->Model().rowCount();
  const double sortLicenses = Best(rounds, [&] {
    dialog.LicensePage()->SortByColumn(0);
    QApplication::processEvents();
  });
  const double config = refreshPage(zor::ui::CZorMonitorDlg::kConfigPage);

  std::printf("open (connect, facts, first page)    %9.1f ms\n", open);
  std::printf("refresh, User page (%5d rows)       %9.1f ms\n", userRows, users);
  std::printf("first load, License page              %9.1f ms\n", firstLoad[1]);
  std::printf("refresh, License page (%5d rows)    %9.1f ms\n", licenseRows, licenses);
  std::printf("first load, Configuration page       %9.1f ms\n", firstLoad[2]);
  std::printf("refresh, Configuration page          %9.1f ms\n", config);
  std::printf("sort, User page by user              %9.1f ms\n", sortUsers);
  std::printf("sort, License page by name           %9.1f ms\n", sortLicenses);
  std::printf("memory: resident %ld KiB (%ld KiB before the window), peak %ld KiB\n",
              StatusKiB("VmRSS:"), rssBefore, StatusKiB("VmHWM:"));
  dialog.hide();
  return 0;
}
