// The main dialog's report and information commands: the dialogs they open and what follows.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

#include "reporting/Reporting.h"
#include "server/LicenseMessage.h"
#include "server/MessageIds.h"
#include "ui/DesktopOpener.h"
#include "ui/InfoDlg.h"
#include "ui/QtText.h"
#include "ui/ReportDlg.h"
#include "ui/ZorMonitorDlg.h"

namespace zor::ui {
namespace {

// kReportCaption is used twice: as the caption that the held message is built with, so its title
// can be matched, and as the caption of the notice shown when the desktop cannot open the chosen
// target.
constexpr int kReportCaption = 1094;
constexpr int kOpenReport = 2780;
constexpr int kOpenFolder = 2781;

// Passes the driver's messages on, but holds back the one that the report is written: the window
// tells it once, as information, together with the offer to open the report.
class HoldWrittenMessage final : public platform::UserInteraction {
 public:
  // The constructor builds the same message the driver will produce, only to learn its title.
  // Matching is then by title alone, so any request carrying that title is held.
  HoldWrittenMessage(platform::UserInteraction& shown, const platform::ResourceModule* module)
      : shown_(shown) {
    CMonitorLicenseMessage written(module);
    written.Build(kMsgReportWritten, kReportCaption, {});
    writtenTitle_ = written.Title();
  }
  // A matching request is answered Ok without being shown. A later match overwrites the earlier
  // one, so only the last is kept. Every other request goes to the wrapped interaction.
  platform::MessageAnswer ShowMessage(const platform::MessageBoxRequest& request) override {
    if (request.title == writtenTitle_) {
      held_ = request;
      return platform::MessageAnswer::Ok;
    }
    return shown_.ShowMessage(request);
  }
  // Waiting for the server and credential prompts pass straight through unchanged.
  int WaitForServer(const platform::WaitForServerRequest& request) override {
    return shown_.WaitForServer(request);
  }
  platform::CredentialPromptAnswer PromptCredentials(
      const platform::CredentialPromptRequest& request) override {
    return shown_.PromptCredentials(request);
  }
  const std::optional<platform::MessageBoxRequest>& Held() const { return held_; }

 private:
  platform::UserInteraction& shown_;
  String writtenTitle_;
  std::optional<platform::MessageBoxRequest> held_;
};

}  // namespace

// If Create fails the method returns without any message. The run callback may fire more than once
// while the dialog is open, so written and output describe the last run only.
void CZorMonitorDlg::OpenReport() {
  CMonitorReportDlg dialog(Module(), this);
  QString error;
  if (!dialog.Create(error)) return;
  bool written = false;
  CFileName output;
  HoldWrittenMessage messages(platform::CurrentUserInteraction(), Module());
  dialog.SetReportRun(
      [&](const ReportDlgValues& values, const ReportPeriodUtc& period, ReportProgress& progress) {
        // The server is looked up on each run, so a run with no current server fails at once.
        CMonitorRdsServer* server = manager_.CurrentServer();
        if (server == nullptr) return false;
        CReporting driver(server, names_, Module());
        driver.SetDefinitionFile(values.definitionFile);
        // Reading directly points both the log and the standby log at the one folder the dialog
        // gives.
        if (values.readDirect) {
          driver.SetLogDirectory(values.logFolder);
          driver.SetStandbyLogDirectory(values.logFolder);
        }
        driver.SetPacketList(&packets_);
        driver.SetUtc(values.utc);
        driver.SetDriverContext(false, this, this);
        driver.SetUserInteraction(&messages);
        driver.SetProgress(&progress);
        const bool ok = driver.CreateReport(period.from, period.to, values.readDirect);
        // A report counts as written only if the call succeeded, was not cancelled and produced
        // the written message. Only then is output taken.
        written = ok && !driver.Cancelled() && driver.Produced(kMsgReportWritten);
        if (written) output = driver.OutputFile();
        return written;
      });
  // The offer appears only when the dialog was accepted, the last run wrote a report and its
  // message was held. In every other case the held message is never shown.
  if (dialog.exec() != QDialog::Accepted || !written || !messages.Held()) return;
  // The report is there: one message says so and offers to open it, or the folder it is in.
  const platform::MessageBoxRequest& told = *messages.Held();
  const QString path = ToQ(output.GetFullPath());
  auto text = [this](int id) { return ToQ(platform::LoadText(Module(), id)); };
  QMessageBox offer(QMessageBox::Information, ToQ(told.title), ToQ(told.text), QMessageBox::Close,
                    this);
  QPushButton* openFile = offer.addButton(text(kOpenReport), QMessageBox::AcceptRole);
  QPushButton* openFolder = offer.addButton(text(kOpenFolder), QMessageBox::ActionRole);
  offer.setDefaultButton(QMessageBox::Close);
  offer.exec();
  QString target;
  // Close or any other exit leaves target empty, and nothing is opened.
  if (offer.clickedButton() == openFile) {
    target = path;
  } else if (offer.clickedButton() == openFolder) {
    target = QFileInfo(path).absolutePath();
  }
  if (target.isEmpty()) return;
  const QString caption = text(kReportCaption);
  // The callback captures copies of caption and target rather than references to these locals, and
  // it tells the user only when opening failed.
  OpenWithDesktop(target, this, [this, caption, target](bool opened) {
    if (!opened) TellNotOpened(Module(), caption, target, this);
  });
}

// The version comes from the manager. If Create fails, nothing is shown.
void CZorMonitorDlg::OpenInfo() {
  CMonitorInfoDlg dialog(Module(), ToQ(manager_.ProgramVersion()), this);
  QString error;
  if (dialog.Create(error)) dialog.exec();
}

}  // namespace zor::ui
