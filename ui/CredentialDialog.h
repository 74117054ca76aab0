// The credential prompt of a server computer that refuses anonymous connections: user, password
// and whether to remember them in the desktop's secret store.
#pragma once

#include <QCheckBox>
#include <QLineEdit>

#include "platform/UserInteraction.h"
#include "ui/BaseDlg.h"

namespace zor::ui {

class CCredentialDlg : public CBaseDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 8021;
  static constexpr int kMessage = 8022;
  static constexpr int kUser = 8023;
  static constexpr int kPassword = 8024;
  static constexpr int kSave = 8025;

  CCredentialDlg(const platform::ResourceModule* module,
                 const platform::CredentialPromptRequest& request, QWidget* parent);
  ~CCredentialDlg() override;
  QLineEdit* User() const { return user_; }
  QLineEdit* Password() const { return password_; }
  QCheckBox* Save() const { return save_; }
  // The answer after the modal run; the password edit is emptied once it is taken.
  platform::CredentialPromptAnswer TakeAnswer(int result);

 protected:
  bool OnInitDialog(QString& error) override;

 private:
  const platform::CredentialPromptRequest& request_;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* save_ = nullptr;
};

platform::CredentialPromptAnswer RunCredentialDialog(
    const platform::ResourceModule* module, const platform::CredentialPromptRequest& request);

}  // namespace zor::ui
