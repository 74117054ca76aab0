// The monitor's message dialog: a numbered message with its icon and buttons.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "platform/UserInteraction.h"
#include "ui/BaseDlg.h"
#include "ui/logic/MessageDialogLogic.h"

namespace zor::ui {

class CMonitorMessageDialog : public CBaseDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 164;
  static constexpr int kTextControl = 1099;
  static constexpr int kIconControl = 1098;
  static constexpr int kButtonA = 1095;
  static constexpr int kButtonB = 1096;
  static constexpr int kButtonC = 1097;

  CMonitorMessageDialog(const platform::ResourceModule* module, QString title, QString text,
                        int iconId, int buttonSet, QWidget* parent);
  int Answer() const { return answer_; }
  QPushButton* Button(int id) const;
  QLabel* TextLabel() const { return text_; }

  void reject() override;

 protected:
  bool OnInitDialog(QString& error) override;

 private:
  void Fit();

  QString title_;
  QString textString_;
  int iconId_;
  MessageDialogPlan plan_;
  int answer_;
  QLabel* text_ = nullptr;
  QLabel* icon_ = nullptr;
  QPushButton* a_ = nullptr;
  QPushButton* b_ = nullptr;
  QPushButton* c_ = nullptr;
};

// Shows a message of the user interaction in the dialog; the answer as the interaction gives it.
platform::MessageAnswer ShowMessageDialog(const platform::ResourceModule* module,
                                          const platform::MessageBoxRequest& request);

}  // namespace zor::ui
