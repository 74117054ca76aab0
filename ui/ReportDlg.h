// The report dialog: definition, period, time zone and direct reading of the log folder, checked
// on OK and remembered in the settings.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "ui/BaseDlg.h"
#include "ui/logic/ReportDlgLogic.h"

namespace zor::ui {

class CMonitorReportDlg : public CBaseDlg {
  Q_OBJECT

 public:
  CMonitorReportDlg(const platform::ResourceModule* module, QWidget* owner);

  // After OK: the values and the period in UTC.
  const ReportDlgValues& Values() const { return values_; }
  const ReportPeriodUtc& Period() const { return period_; }
  QWidget* Control(int id) const;
  void accept() override;
  // Shows a message of the dialog (caption 1094), owned by it.
  void Message(std::int32_t code, const std::optional<String>& p1 = std::nullopt,
               const std::optional<String>& p2 = std::nullopt);
  // Progress of a running report: the line below the controls, and the busy bar while it runs.
  void ShowProgress(const QString& text, bool running);

 protected:
  bool OnInitDialog(QString& error) override;

 private:
  ReportDlgValues Read() const;
  void EnableModes();
  void EnableFolder();
  void SetSpinRange();
  void BrowseDefinition();
  void BrowseFolder();

  ReportDlgValues values_;
  ReportPeriodUtc period_;
  QLineEdit* definition_ = nullptr;
  QRadioButton* utc_ = nullptr;
  QRadioButton* local_ = nullptr;
  QRadioButton* lastMode_ = nullptr;
  QRadioButton* fromToMode_ = nullptr;
  QLineEdit* lastNumber_ = nullptr;
  QSpinBox* lastSpin_ = nullptr;
  QComboBox* lastUnit_ = nullptr;
  QLabel* lastLabel_ = nullptr;
  QDateEdit* fromDate_ = nullptr;
  QTimeEdit* fromTime_ = nullptr;
  QDateEdit* toDate_ = nullptr;
  QTimeEdit* toTime_ = nullptr;
  QLabel* fromLabel_ = nullptr;
  QLabel* toLabel_ = nullptr;
  QCheckBox* readDirect_ = nullptr;
  QLineEdit* logFolder_ = nullptr;
  QPushButton* browseFolder_ = nullptr;
  QLabel* folderLabel_ = nullptr;
  QLabel* progress_ = nullptr;
  QWidget* progressBar_ = nullptr;
};

}  // namespace zor::ui
