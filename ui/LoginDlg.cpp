/*
 * The removal password dialog binds its one edit from template 8019 and sends the typed password
 * to the server check on OK. It wipes the edit on success, on Cancel and at destruction.
 */
#include "ui/LoginDlg.h"

#include "server/LicenseMessage.h"
#include "ui/PasswordEdit.h"
#include "ui/QtText.h"
#include "ui/TemplateLoader.h"
#include "ui/logic/UserRemoval.h"

namespace zor::ui {

CLoginDlg::CLoginDlg(const platform::ResourceModule* module, ServerQuestions& server,
                     QWidget* parent)
    : CBaseDlg(module, kTemplateId, 8005, kLoginCaption, false, parent), server_(server) {}

CLoginDlg::~CLoginDlg() {
  // However the dialog went, the password typed is not left in the edit's buffer.
  if (password_ != nullptr) WipePassword(*password_);
}

bool CLoginDlg::OnInitDialog(QString& error) {
  ControlSet controls(Form(), kTemplateId);
  password_ = controls.Bind<QLineEdit>(kPassword);
  if (!controls.Complete()) {
    error = controls.MissingText();
    return false;
  }
  password_->setFocus();
  ConnectOkCancel(controls);
  return true;
}

void CLoginDlg::accept() {
  // Status 0 accepts. Any other status keeps the dialog open with the wrong-password message, and
  // the text is selected so that typing replaces it.
  const std::int32_t status = CheckRemovalPassword(server_, PasswordOf(*password_).View());
  if (status == 0) {
    WipePassword(*password_);
    // done() makes exec return kAccepted, which RemoveConnection's login step tests for.
    QDialog::done(kAccepted);
    return;
  }
  CMonitorLicenseMessage message(Module());
  message.ShowMessage(kWrongPassword, kLoginCaption, this);
  password_->selectAll();
  password_->setFocus();
}

void CLoginDlg::reject() {
  // password_ stays null until OnInitDialog has bound it.
  if (password_ != nullptr) WipePassword(*password_);
  QDialog::done(kCancelled);
}

}  // namespace zor::ui
