// The monitor's wait for a lost server: the countdown of the wait's logic shown in a window.
#pragma once

#include <QLabel>
#include <QTimer>

#include "server/WaitServerDlg.h"
#include "ui/BaseDlg.h"

namespace zor::ui {

class CMonitorWaitServerDlg : public CBaseDlg {
  Q_OBJECT

 public:
  CMonitorWaitServerDlg(const platform::ResourceModule* module, const String& serverName,
                        QWidget* parent);
  CWaitServerDlg& Logic() { return logic_; }
  QLabel* Countdown() const { return countdown_; }
  // One tick of the countdown, as the timer gives it (tests call it directly).
  void OnTick();
  void accept() override;
  void reject() override;

 protected:
  bool OnInitDialog(QString& error) override;

 private:
  CWaitServerDlg logic_;
  QLabel* countdown_ = nullptr;
  QTimer timer_;
};

int RunWaitServerDialog(const platform::ResourceModule* module, const String& serverName,
                        QWidget* parent);

}  // namespace zor::ui
