// The monitor's window: the server box, the server's facts, the User, License and Configuration
// pages, the refresh period and the language, refreshed on a timer.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <memory>
#include <vector>

#include "app/MonitorSettings.h"
#include "server/MonitorManagerCL.h"
#include "serverdata/NameSource.h"
#include "serverdata/PacketData.h"
#include "serverdata/RdsServerQuestions.h"
#include "ui/GuardComboBox.h"
#include "ui/GuardTreeListCtrl.h"
#include "ui/PageHost.h"
#include "ui/ResizingDlg.h"
#include "ui/logic/ServerFacts.h"

namespace zor::ui {

class CTabPageUser;
class CTabPageLicense;
class CTabPageConfig;

class CZorMonitorDlg : public CResizingDlg, public PageHost, public CommandTarget {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 8000;
  static constexpr int kIconId = 8005;
  // Controls of the template.
  static constexpr int kServerBox = 1118;
  static constexpr int kRemoveServer = 8209;
  static constexpr int kInfoFieldIds[6] = {1011, 1039, 1017, 1019, 1012, 8075};
  static constexpr int kRefreshEdit = 1034;
  static constexpr int kRefreshSpin = 8001;
  static constexpr int kApply = 8065;
  static constexpr int kLanguageBox = 8067;
  static constexpr int kReportButton = 3;
  static constexpr int kCloseButton = 2;
  static constexpr int kTabs = 1154;
  // Pages in tab order.
  static constexpr int kUserPage = 0;
  static constexpr int kLicensePage = 1;
  static constexpr int kConfigPage = 2;

  CZorMonitorDlg(CMonitorManagerCL& manager, const NameSource* names, QWidget* parent = nullptr);
  ~CZorMonitorDlg() override;

  // The refresh cycle: the server's facts, the packet list and the current page.
  void Refresh() override;
  // F5: a refresh that first asks again for a server given up after it went away.
  void RefreshByUser() override;
  void ShowPage(int index, bool force);
  // From the server box's selected entry or its edit text; true when the server changed.
  bool SelectServer(bool fromList);
  void RemoveServer();
  void ApplyRefreshPeriod();
  // The period in seconds that a refresh edit's text runs at, with `running` the one running now.
  static int UsedRefreshPeriod(const QString& text, int running);
  // The report button: the report dialog, then the report of the current connection.
  virtual void OpenReport();
  virtual bool HasReportDialog() const { return true; }
  // The information dialog (F1).
  static constexpr int kCommandInfo = 32774;
  void OpenInfo();
  // Whether the connected server offers reporting (operation 1700 above 0).
  bool ReportOffered() const { return reportOffered_; }

  const std::vector<CPacketData>& Packets() const override { return packets_; }
  const NameSource* Names() const override { return names_; }
  const DateFormatter& DateFormat() const override { return dateFormat_; }
  void OnCommand(int command) override;
  // Cancel and closing: the settings are saved, then the dialog ends.
  void reject() override;

  // For the tests and the window's own wiring.
  CGuardComboBox* ServerBox() const { return serverBox_; }
  CGuardComboBox* LanguageBox() const { return languageBox_; }
  QLineEdit* InfoField(int index) const { return info_[static_cast<std::size_t>(index)]; }
  QLineEdit* RefreshEdit() const { return refreshEdit_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* ReportButton() const { return report_; }
  QTabWidget* Tabs() const { return tabs_; }
  CTabPageUser* UserPage() const { return userPage_; }
  CTabPageLicense* LicensePage() const { return licensePage_; }
  CTabPageConfig* ConfigPage() const { return configPage_; }
  int CurrentPage() const { return currentPage_; }
  const String& CurrentServerName() const { return currentServer_; }
  const QTimer& RefreshTimer() const { return timer_; }
  PageConnection Connection() const;

 protected:
  bool OnInitDialog(QString& error) override;
  void CaptureLayout() override;
  void SaveExtraLayout() override;
  void keyPressEvent(QKeyEvent* event) override;
  void accept() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool Connect(const String& name);
  void Disconnect();
  void ShowInfo(const InfoFields& fields);
  void UpdateReportButton();
  void FillLanguageBox();
  void StartTimer(int seconds);
  // The period the refresh edit gives, as it runs: see UsedRefreshPeriod.
  int RefreshPeriod() const;
  void OnOk();
  void SaveAndClose();

  CMonitorManagerCL& manager_;
  const NameSource* names_;
  DateFormatter dateFormat_;
  CGuardComboBox* serverBox_ = nullptr;
  QPushButton* remove_ = nullptr;
  std::array<QLineEdit*, 6> info_{};
  QLineEdit* refreshEdit_ = nullptr;
  QSpinBox* refreshSpin_ = nullptr;
  QPushButton* apply_ = nullptr;
  CGuardComboBox* languageBox_ = nullptr;
  QPushButton* report_ = nullptr;
  QPushButton* close_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  CTabPageUser* userPage_ = nullptr;
  CTabPageLicense* licensePage_ = nullptr;
  CTabPageConfig* configPage_ = nullptr;

  String currentServer_;
  std::vector<CPacketData> packets_;
  std::unique_ptr<CRdsServerQuestions> questions_;
  std::uint64_t connectionSerial_ = 0;
  QTimer timer_;
  int currentPage_ = 0;
  int runningPeriod_ = MonitorSettings::kDefaultRefreshTime;
  bool initialised_ = false;
  bool ownsServerList_ = false;
  bool closing_ = false;
  bool reportOffered_ = false;
  bool refreshing_ = false;
};

}  // namespace zor::ui
