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
  bool written = false;
  CFileName output;
  dialog.SetReportRun(
      [&](const ReportDlgValues& values, const ReportPeriodUtc& period, ReportProgress& progress) {
        CMonitorRdsServer* server = manager_.CurrentServer();
        if (server == nullptr) return false;
        CReporting driver(server, names_, Module());
        driver.SetDefinitionFile(values.definitionFile);
        if (values.readDirect) {
          driver.SetLogDirectory(values.logFolder);
          driver.SetStandbyLogDirectory(values.logFolder);
        }
        driver.SetPacketList(&packets_);
        driver.SetUtc(values.utc);
        driver.SetDriverContext(false, this, this);
        driver.SetProgress(&progress);
        const bool ok = driver.CreateReport(period.from, period.to, values.readDirect);
        written = ok && !driver.Cancelled() && driver.Produced(kMsgReportWritten);
        if (written) output = driver.OutputFile();
        return written;
      });
  if (dialog.exec() != QDialog::Accepted || !written) return;
  // The report is there: offer to open it, or the folder it is in, with the desktop's programs.
  const QString path = ToQ(output.GetFullPath());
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
