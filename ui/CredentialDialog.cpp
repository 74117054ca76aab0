/*
 * Shows the credential prompt as a modal dialog and turns its result into an answer.
 * RunCredentialDialog builds the dialog over the request's parent. Create loads template 8021 and
 * calls OnInitDialog, which binds four controls and fills them from the request. exec runs the
 * dialog, and TakeAnswer reads its controls. The request is held by reference, so it must outlive
 * the dialog. The password is wiped once taken, and again in the destructor.
 */
#include "ui/CredentialDialog.h"

#include <QLabel>

#include "ui/PasswordEdit.h"
#include "ui/QtText.h"
#include "ui/TemplateLoader.h"

namespace zor::ui {

CCredentialDlg::CCredentialDlg(const platform::ResourceModule* module,
                               const platform::CredentialPromptRequest& request, QWidget* parent)
    : CBaseDlg(module, kTemplateId, 8005, 0, false, parent), request_(request) {}

CCredentialDlg::~CCredentialDlg() {
  // The edit's own buffer is the one copy the window keeps; overwrite it before it goes.
  if (password_ != nullptr) WipePassword(*password_);
}

bool CCredentialDlg::OnInitDialog(QString& error) {
  ControlSet controls(Form(), kTemplateId);
  auto* message = controls.Bind<QLabel>(kMessage);
  user_ = controls.Bind<QLineEdit>(kUser);
  password_ = controls.Bind<QLineEdit>(kPassword);
  save_ = controls.Bind<QCheckBox>(kSave);
  if (!controls.Complete()) {
    error = controls.MissingText();
    return false;
  }
  setWindowTitle(ToQ(request_.caption));
  // Which computer asks, without the prefix its credentials are kept under.
  QString computer = ToQ(request_.targetName);
  // "TALVO_HOST1" is shown as "HOST1"; 6 is the prefix's length.
  if (computer.startsWith(QStringLiteral("TALVO_"))) computer.remove(0, 6);
  message->setText(ToQ(request_.message) + QStringLiteral("\n\n") + computer);
  user_->setMaxLength(static_cast<int>(request_.maxUserChars));
  password_->setMaxLength(static_cast<int>(request_.maxPasswordChars));
  save_->setChecked(request_.saveChecked);
  user_->setFocus();
  ConnectOkCancel(controls);
  return true;
}

platform::CredentialPromptAnswer CCredentialDlg::TakeAnswer(int result) {
  platform::CredentialPromptAnswer answer;
  // Any result other than Accepted gives a cancelled answer with no fields filled.
  if (result != QDialog::Accepted) {
    answer.result = platform::kPromptCancelled;
    return answer;
  }
  answer.result = platform::kPromptOk;
  answer.userText = FromQ(user_->text().trimmed());
  answer.password = PasswordOf(*password_);
  WipePassword(*password_);
  answer.save = save_->isChecked();
  // The name is trimmed first, so a name of only spaces also counts as bad, while the password and
  // save flag are still filled.
  if (answer.userText.empty()) answer.result = platform::kPromptBadUserName;
  return answer;
}

platform::CredentialPromptAnswer RunCredentialDialog(
    const platform::ResourceModule* module, const platform::CredentialPromptRequest& request) {
  CCredentialDlg dialog(module, request, static_cast<QWidget*>(request.parent));
  QString error;
  // A template that fails to load gives a default answer without showing anything, and the error
  // text is dropped.
  if (!dialog.Create(error)) return platform::CredentialPromptAnswer();
  return dialog.TakeAnswer(dialog.exec());
}

}  // namespace zor::ui
