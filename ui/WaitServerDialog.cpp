/*
 * Shows the countdown of a CWaitServerDlg in a dialog. A timer drives the logic's Tick; when the
 * logic reports it is done, or the user chooses OK or Cancel, the timer stops and the dialog ends
 * with the logic's result.
 */
#include "ui/WaitServerDialog.h"

#include "ui/QtText.h"
#include "ui/TemplateLoader.h"

namespace zor::ui {

using T = MonitorWaitServerTemplate;

CMonitorWaitServerDlg::CMonitorWaitServerDlg(const platform::ResourceModule* module,
                                             const String& serverName, QWidget* parent)
    : CBaseDlg(module, T::kTemplateId, T::kIconId, 0, false, parent), logic_(serverName) {}

bool CMonitorWaitServerDlg::OnInitDialog(QString& error) {
  ControlSet controls(Form(), T::kTemplateId);
  auto* name = controls.Bind<QLabel>(T::kServerNameControl);
  countdown_ = controls.Bind<QLabel>(T::kCountdownControl);
  // Both labels must exist with the right type; otherwise the dialog reports the missing ids and
  // is not shown.
  if (!controls.Complete()) {
    error = controls.MissingText();
    return false;
  }
  // The form's own title and countdown text are handed to the logic before anything is shown.
  logic_.Open(FromQ(Form()->windowTitle()), FromQ(countdown_->text()));
  setWindowTitle(ToQ(logic_.Title()));
  name->setText(ToQ(logic_.ServerName()));
  countdown_->setText(ToQ(logic_.CountdownText()));
  connect(&timer_, &QTimer::timeout, this, [this] { OnTick(); });
  timer_.start(CWaitServerDlg::kTimerPeriodMs);
  ConnectOkCancel(controls);
  return true;
}

void CMonitorWaitServerDlg::OnTick() {
  if (logic_.Tick()) {
    timer_.stop();
    // Stopped before ending so no further tick runs once the result is set.
    QDialog::done(logic_.Result());
    return;
  }
  countdown_->setText(ToQ(logic_.CountdownText()));
}

void CMonitorWaitServerDlg::accept() {
  timer_.stop();
  logic_.OnOk();
  QDialog::done(logic_.Result());
}

void CMonitorWaitServerDlg::reject() {
  timer_.stop();
  logic_.OnCancel();
  QDialog::done(logic_.Result());
}

int RunWaitServerDialog(const platform::ResourceModule* module, const String& serverName,
                        QWidget* parent) {
  CMonitorWaitServerDlg dialog(module, serverName, parent);
  QString error;
  // A dialog that cannot be created counts as giving up, as does any result other than kTryNow.
  if (!dialog.Create(error)) return CWaitServerDlg::kGiveUp;
  const int result = dialog.exec();
  return result == CWaitServerDlg::kTryNow ? CWaitServerDlg::kTryNow : CWaitServerDlg::kGiveUp;
}

}  // namespace zor::ui
