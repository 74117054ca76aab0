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
#include <functional>

#include "reporting/ReportProgress.h"
#include "ui/BaseDlg.h"
#include "ui/logic/ReportDlgLogic.h"

namespace zor::ui {

class CMonitorReportDlg : public CBaseDlg {
  Q_OBJECT

 public:
  // Makes the report of the checked values while the dialog shows its progress; true when a
  // report was written.
  using ReportRun =
      std::function<bool(const ReportDlgValues&, const ReportPeriodUtc&, ReportProgress&)>;

  CMonitorReportDlg(const platform::ResourceModule* module, QWidget* owner);

  // With a run, OK makes the report before the dialog closes, and Cancel stops it meanwhile.
  void SetReportRun(ReportRun run) { run_ = std::move(run); }
  bool ReportRunning() const { return running_; }

  // After OK: the values and the period in UTC.
  const ReportDlgValues& Values() const { return values_; }
  const ReportPeriodUtc& Period() const { return period_; }
  QWidget* Control(int id) const;
  void accept() override;
  // While a report is made: stops it; the dialog stays open.
  void reject() override;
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
  // False when the user stopped it; the dialog then stays open.
  bool RunReport();
  void ShowStage(ReportStage stage, std::size_t records);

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
  ReportRun run_;
  bool running_ = false;
  bool stopAsked_ = false;
};

}  // namespace zor::ui
