// The main dialog's report and information commands: the dialogs they open and what follows.
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "reporting/Reporting.h"
#include "ui/InfoDlg.h"
#include "ui/QtText.h"
#include "ui/ReportDlg.h"
#include "ui/ZorMonitorDlg.h"

namespace zor::ui {

void CZorMonitorDlg::OpenReport() {
  CMonitorReportDlg dialog(Module(), this);
  QString error;
  if (!dialog.Create(error)) return;
  if (dialog.exec() != QDialog::Accepted) return;
  CMonitorRdsServer* server = manager_.CurrentServer();
  if (server == nullptr) return;
  const ReportDlgValues& values = dialog.Values();
  CReporting driver(server, names_, Module());
  driver.SetDefinitionFile(values.definitionFile);
  if (values.readDirect) {
    driver.SetLogDirectory(values.logFolder);
    driver.SetStandbyLogDirectory(values.logFolder);
  }
  driver.SetPacketList(&packets_);
  driver.SetUtc(values.utc);
  driver.SetDriverContext(false, this, this);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = driver.CreateReport(dialog.Period().from, dialog.Period().to, values.readDirect);
  QApplication::restoreOverrideCursor();
  (void)ok;
}

void CZorMonitorDlg::OpenInfo() {
  CMonitorInfoDlg dialog(Module(), ToQ(manager_.ProgramVersion()), this);
  QString error;
  if (dialog.Create(error)) dialog.exec();
}

}  // namespace zor::ui
