#include "ui/MonitorWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/LITNameSource.h"
#include "ui/QtText.h"
#include "ui/QtUserInteraction.h"
#include "ui/ZorMonitorDlg.h"

namespace zor {
namespace {

// Without one of these the window system cannot be reached, and Qt would end the process.
bool DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int RunMonitorWindow(CMonitorManagerCL& manager, const CLITFile& names, int& argc, char** argv) {
  if (!DisplayAvailable()) {
    std::fputs(
        "zormonitor: no display to open the monitor window on; set DISPLAY, or make a report "
        "with -createreport.\n",
        stderr);
    return 0;
  }
  QApplication application(argc, argv);
  // Qt takes every locale category from the environment; numbers are written and read with the C
  // library in the "C" form (reports, server files), as in the batch modes.
  std::setlocale(LC_NUMERIC, "C");
  // Messages, the credential prompt and the wait for a lost server are the window's dialogs while
  // it runs; standard error serves again after it.
  ui::QtUserInteraction interaction(manager.ResourceModule());
  platform::SetCurrentUserInteraction(&interaction);
  struct Restore {
    ~Restore() { platform::SetCurrentUserInteraction(nullptr); }
  } restore;
  const CLITNameSource nameSource(names);
  ui::CZorMonitorDlg dialog(manager, &nameSource);
  QString error;
  if (!dialog.Create(error)) {
    std::fprintf(stderr, "zormonitor: %s\n", error.toLocal8Bit().constData());
    QMessageBox::critical(nullptr, ui::ToQ(manager.ApplicationName()), error);
    return 0;
  }
  dialog.ShowAsRemembered();
  dialog.exec();
  return 0;
}

}  // namespace zor
