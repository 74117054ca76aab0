// The password dialog of a removal: the server checks the password's hash.
#pragma once

#include <QLineEdit>

#include "serverdata/ServerQuestions.h"
#include "ui/BaseDlg.h"

namespace zor::ui {

class CLoginDlg : public CBaseDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 8019;
  static constexpr int kPassword = 8062;
  // These are the codes exec returns, set through done() in accept and reject.
  static constexpr int kAccepted = 1;
  static constexpr int kCancelled = 2;

  CLoginDlg(const platform::ResourceModule* module, ServerQuestions& server, QWidget* parent);
  ~CLoginDlg() override;
  QLineEdit* Password() const { return password_; }
  void accept() override;
  void reject() override;

 protected:
  bool OnInitDialog(QString& error) override;

 private:
  // The server is held by reference, so it must outlive the dialog.
  ServerQuestions& server_;
  // The edit belongs to the form; it is null until OnInitDialog binds it.
  QLineEdit* password_ = nullptr;
};

}  // namespace zor::ui
