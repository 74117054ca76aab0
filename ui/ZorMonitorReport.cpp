// The main dialog's report and information commands: the dialogs they open and what follows.
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "reporting/Reporting.h"
#include "server/MessageIds.h"
#include "ui/InfoDlg.h"
#include "ui/QtText.h"
#include "ui/ReportDlg.h"
#include "ui/ZorMonitorDlg.h"

namespace zor::ui {
namespace {

constexpr int kReportCaption = 1094;
constexpr int kOpenReport = 2780;
constexpr int kOpenFolder = 2781;
constexpr int kReportReady = 2782;

}  // namespace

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
  if (!ok || !driver.Produced(kMsgReportWritten)) return;
  // The report is there: offer to open it, or the folder it is in, with the desktop's programs.
  CFileName written = driver.OutputFile();
  const QString path = ToQ(written.GetFullPath());
  auto text = [this](int id) { return ToQ(platform::LoadText(Module(), id)); };
  QMessageBox offer(QMessageBox::Information, text(kReportCaption),
                    text(kReportReady).replace(QStringLiteral("%1"), QFileInfo(path).fileName()),
                    QMessageBox::Close, this);
  QPushButton* openFile = offer.addButton(text(kOpenReport), QMessageBox::AcceptRole);
  QPushButton* openFolder = offer.addButton(text(kOpenFolder), QMessageBox::ActionRole);
  offer.setDefaultButton(QMessageBox::Close);
  offer.exec();
  if (offer.clickedButton() == openFile) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  } else if (offer.clickedButton() == openFolder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
  }
}

void CZorMonitorDlg::OpenInfo() {
  CMonitorInfoDlg dialog(Module(), ToQ(manager_.ProgramVersion()), this);
  QString error;
  if (dialog.Create(error)) dialog.exec();
}

}  // namespace zor::ui
