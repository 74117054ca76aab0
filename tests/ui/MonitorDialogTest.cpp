// The main dialog built from the real language module against a real zor-simulator.
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <functional>

#include "app/MonitorSettings.h"
#include "serverdata/ShownComputerName.h"
#include "support/BundleImage.h"
#include "ui/QtText.h"
#include "ui/QtUserInteraction.h"
#include "ui/TabPageConfig.h"
#include "ui/TabPageLicense.h"
#include "ui/TabPageUser.h"
#include "ui/WaitServerDialog.h"
#include "ui/WindowFixture.h"
#include "ui/ZorMonitorDlg.h"

namespace zor::test {
namespace {

using ui::CZorMonitorDlg;
using ui::FromQ;
using ui::ToQ;

// Registry text that makes the monitor select WINSRV when it opens.
constexpr const char* kSelectWinsrv =
    "[Software\\TALVO\\ZorTools\\ZorMonitor]\n\"Server\"=\"WINSRV\"\n";

// A dialog whose build has the report dialog: the button follows the server's answer.
class DialogWithReport : public CZorMonitorDlg {
 public:
  using CZorMonitorDlg::CZorMonitorDlg;
  // Always true, so whether the report button shows depends only on the server's answer.
  bool HasReportDialog() const override { return true; }
};

class MonitorDialogTest : public WindowFixture {
 protected:
  static QString Info(const CZorMonitorDlg& dialog, int index) {
    // Tests use indexes 0 to 5, and an empty text means the field was cleared.
    return dialog.InfoField(index)->text();
  }

  static void PressEnterWith(CZorMonitorDlg& dialog, const QString& text) {
    // Types into the combo's edit and presses Return, the same path a user's Enter takes.
    dialog.ServerBox()->lineEdit()->setText(text);
    QTest::keyClick(dialog.ServerBox()->lineEdit(), Qt::Key_Return);
  }

  static std::vector<std::string> LicenseNames(ui::CTabPageLicense& page) {
    std::vector<std::string> names;
    for (const LicenseItem& item : page.Model().Rows()) {
      // Each name gets /S for a system or /M for a module, so comparing two lists compares the row
      // order.
      names.push_back(ToQ(item.name).toStdString() + (item.isSystem ? "/S" : "/M"));
    }
    return names;
  }
};

TEST_F(MonitorDialogTest, ConnectsToTheSelectedServerAndShowsItsFacts) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(Info(*dialog, 0), "4711-0815");
  EXPECT_EQ(Info(*dialog, 1), "Window test licence");
  EXPECT_EQ(Info(*dialog, 2), "HL-0001");
  EXPECT_FALSE(Info(*dialog, 3).isEmpty());
  EXPECT_EQ(Info(*dialog, 4), "Test office");
  EXPECT_FALSE(Info(*dialog, 5).isEmpty());
  EXPECT_TRUE(dialog->ReportOffered());
  // The server offers reporting and the build has the report dialog: the button shows.
  EXPECT_TRUE(dialog->ReportButton()->isVisible());
  EXPECT_TRUE(dialog->windowTitle().contains(" - "));
  // The User page is the first: three clients, the test monitor and this monitor.
  EXPECT_EQ(dialog->CurrentPage(), CZorMonitorDlg::kUserPage);
  // The five rows come from the scenario's three clients plus two monitor connections.
  EXPECT_EQ(dialog->UserPage()->Model().rowCount(), 5);
  EXPECT_TRUE(dialog->RefreshTimer().isActive());
  // 30000 ms is the default period of 30 seconds, which is stored as 0x1e in the registry.
  EXPECT_EQ(dialog->RefreshTimer().interval(), 30000);
}

TEST_F(MonitorDialogTest, WithoutServerValuesTheClientListAndTheLocalServerAreTaken) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(
      "[Software\\TALVO\\LQAV\\Installation]\n\"Server0\"=\"ALPHA\"\n\"Server3\"=\"\\\\\\\\BETA\"\n"
      "\n[Software\\TALVO\\ZorTools\\ZorConfig]\n\"Server\"=\"WINSRV\"");
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  // The local server first and selected, then the client's list from Server9 down, normalised.
  EXPECT_EQ(dialog->ServerBox()->Entries(), (std::vector<String>{u"WINSRV", u"BETA", u"ALPHA"}));
  EXPECT_EQ(dialog->ServerBox()->currentIndex(), 0);
  EXPECT_EQ(dialog->CurrentServerName(), u"WINSRV");
  EXPECT_EQ(Info(*dialog, 0), "4711-0815");
  // Not its own list: closing leaves the server values alone.
  dialog->reject();
  // The dialog did not take this list as its own, so closing writes no Server1 after Server.
  EXPECT_EQ(HiveText("HKCU.reg").find("\"Server\"=\"WINSRV\"\n\"Server1\""), std::string::npos);
  // The refresh period is saved even when the server list is not.
  EXPECT_NE(HiveText("HKCU.reg").find("\"RefreshTime\"=dword:0000001e"), std::string::npos);
}

TEST_F(MonitorDialogTest, EnterWithTheCurrentNameInAnotherCaseDoesNothing) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  const CMonitorRdsServer* before = manager_.CurrentServer();
  const std::uint32_t session = before->SessionId();
  // In C++ this is \\winsrv, which differs only in its leading backslashes and case. The same
  // server stays connected with the same session and a single list entry.
  PressEnterWith(*dialog, "\\\\winsrv");
  EXPECT_EQ(manager_.CurrentServer(), before);
  EXPECT_EQ(manager_.CurrentServer()->SessionId(), session);
  EXPECT_EQ(dialog->ServerBox()->count(), 1);
  EXPECT_TRUE(dialog->isVisible()) << "Enter never closes the dialog";
}

TEST_F(MonitorDialogTest, EnterWithAnEmptyEditDisconnectsAndEmptiesEverything) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ASSERT_GT(dialog->UserPage()->Model().rowCount(), 0);
  PressEnterWith(*dialog, "");
  EXPECT_EQ(manager_.CurrentServer(), nullptr);
  EXPECT_TRUE(dialog->CurrentServerName().empty());
  // All six info fields are cleared.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Info(*dialog, i).isEmpty()) << i;
  EXPECT_EQ(dialog->UserPage()->Model().rowCount(), 0);
  EXPECT_EQ(dialog->UserPage()->LowerList()->topLevelItemCount(), 0);
  EXPECT_FALSE(dialog->ReportOffered());
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(MonitorDialogTest, EnterWithANewNameConnectsAndKeepsItInTheList) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  // No settings are added, so the dialog starts with no server.
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(manager_.CurrentServer(), nullptr);
  PressEnterWith(*dialog, "WINSRV");
  EXPECT_EQ(Info(*dialog, 4), "Test office");
  // The typed name becomes the list's only entry and is written on close.
  EXPECT_EQ(dialog->ServerBox()->Entries(), std::vector<String>{u"WINSRV"});
  dialog->reject();
  // Now the dialog's own list: it is saved.
  EXPECT_NE(HiveText("HKCU.reg").find("\"Server\"=\"WINSRV\""), std::string::npos);
}

TEST_F(MonitorDialogTest, RemovingTheOnlyEntryDisconnects) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ASSERT_NE(manager_.CurrentServer(), nullptr);
  // Removing the last entry disconnects, yet the refresh timer keeps running.
  dialog->RemoveServer();
  EXPECT_EQ(dialog->ServerBox()->count(), 0);
  EXPECT_EQ(manager_.CurrentServer(), nullptr);
  EXPECT_TRUE(Info(*dialog, 0).isEmpty());
  EXPECT_TRUE(dialog->RefreshTimer().isActive()) << "the timer runs again";
}

TEST_F(MonitorDialogTest, ReportButtonFollowsOperation1700) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  std::string noReporting = kWindowScenario;
  // The 13 characters replaced are exactly "reporting = 1".
  noReporting.replace(noReporting.find("reporting = 1"), 13, "reporting = 0");
  dir_.Write("noreport.txt", noReporting);
  ASSERT_NE(StartServer("NOREP", "--role standalone", 0, "noreport.txt"), 0);
  AddUserSettings(kSelectWinsrv);
  // DialogWithReport is used so the button's visibility follows the server being shown.
  auto dialog = Open<DialogWithReport>();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->ReportButton()->isVisible());
  // Switching to NOREP must hide the button, while the info fields show the new server.
  PressEnterWith(*dialog, "NOREP");
  EXPECT_EQ(Info(*dialog, 0), "4711-0815");
  EXPECT_FALSE(dialog->ReportOffered());
  EXPECT_FALSE(dialog->ReportButton()->isVisible());
}

TEST_F(MonitorDialogTest, PageThreeInTheSettingsOpensTheUserPage) {
  // A stored page of 3 opens the user page, which is tab index 0.
  AddUserSettings("[Software\\TALVO\\ZorTools\\ZorMonitor]\n\"CurrentPage\"=dword:00000003");
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->CurrentPage(), CZorMonitorDlg::kUserPage);
  EXPECT_EQ(dialog->Tabs()->currentIndex(), 0);
}

TEST_F(MonitorDialogTest, LicensePageShowsPoolMinimumAndHolders) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  // A stored page of 1 opens the license page, as the layout test's saved value also shows.
  AddUserSettings(std::string(kSelectWinsrv) + "\"CurrentPage\"=dword:00000001");
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ui::CTabPageLicense& page = *dialog->LicensePage();
  ASSERT_EQ(page.Model().rowCount(), 6);
  const QAbstractItemModel& model = page.Model();
  bool seen = false;
  for (int row = 0; row < model.rowCount(); ++row) {
    const LicenseItem& item = page.Model().Rows()[static_cast<std::size_t>(row)];
    if (item.itemId == 5 && !item.isSystem) {
      // Module 5 of the pool has a total of 5; the pool's smallest total is 2.
      EXPECT_EQ(model.index(row, 3).data().toString(), "1 / 2");
      EXPECT_EQ(model.data(model.index(row, 2), Qt::DisplayRole).toString(), "Plant Pool");
      seen = true;
      // Selecting the row fills the lower list. processEvents below lets that happen before the
      // holders are read.
      page.TreeList()->SelectRow(row);
    }
  }
  ASSERT_TRUE(seen);
  QApplication::processEvents();
  ASSERT_EQ(page.LowerList()->topLevelItemCount(), 1);
  // The single holder line combines the user, the computer and the connection id.
  EXPECT_EQ(page.LowerList()->topLevelItem(0)->text(0), "ben on NB-102, Connection: 102");
}

TEST_F(MonitorDialogTest, SortingByColumnZeroAscendingPutsSystemsFirst) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(std::string(kSelectWinsrv) + "\"CurrentPage\"=dword:00000001");
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ui::CTabPageLicense& page = *dialog->LicensePage();
  // The default sort is column 0 descending; a click on it sorts ascending.
  QTest::mouseClick(page.TreeList()->header()->viewport(), Qt::LeftButton, {},
                    QPoint(page.TreeList()->header()->sectionViewportPosition(0) + 5, 5));
  EXPECT_EQ(page.Sort().order, SortState::kAscending);
  EXPECT_EQ(LicenseNames(page),
            (std::vector<std::string>{"<System 1>/S", "<System 3>/S", "<Module 1>/M",
                                      "<Module 2>/M", "<Module 5>/M", "<Module 6>/M"}));
}

TEST_F(MonitorDialogTest, UnchangedRefreshKeepsRowsOrderSelectionAndPlace) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(std::string(kSelectWinsrv) + "\"CurrentPage\"=dword:00000001");
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ui::CTabPageLicense& page = *dialog->LicensePage();
  page.TreeList()->SelectRow(3);
  QApplication::processEvents();
  const auto rowsBefore = LicenseNames(page);
  const auto shown = page.ShownItem();
  const QModelIndex before = page.Model().index(0, 0);
  QTest::keyClick(page.TreeList(), Qt::Key_F5);
  EXPECT_EQ(LicenseNames(page), rowsBefore);
  EXPECT_EQ(page.TreeList()->SelectedRow(), 3);
  EXPECT_EQ(page.ShownItem(), shown);
  // An equal index means the rows were updated in place rather than reset.
  EXPECT_EQ(page.Model().index(0, 0), before) << "the rows were updated in place";
}

TEST_F(MonitorDialogTest, UnchangedLoadShowsNewCountersInPlace) {
  ui::LicenseListModel model(nullptr);
  model.SetColumns({"Name", "In use"}, {Qt::AlignLeft, Qt::AlignHCenter});
  LicenseItem a;
  a.itemId = 1;
  a.isSystem = true;
  a.name = u"A";
  a.inUse = 1;
  LicenseItem b = a;
  b.itemId = 2;
  b.name = u"B";
  model.Reset({a, b});
  QItemSelectionModel selection(&model);
  selection.setCurrentIndex(model.index(1, 0), QItemSelectionModel::ClearAndSelect);
  b.inUse = 7;
  a.inUse = 4;
  // The new load comes in the order B, A. Update keeps the shown order A, B, changes only the
  // counters, and leaves the selection on row 1.
  model.Update({b, a});
  EXPECT_EQ(model.Rows()[0].name, u"A");
  EXPECT_EQ(model.Rows()[0].inUse, 4);
  EXPECT_EQ(model.Rows()[1].inUse, 7);
  EXPECT_EQ(selection.currentIndex().row(), 1);
}

TEST_F(MonitorDialogTest, ChangedRefreshSelectsTheSameItemAgain) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(std::string(kSelectWinsrv) + "\"CurrentPage\"=dword:00000001");
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ui::CTabPageLicense& page = *dialog->LicensePage();
  int target = -1;
  for (int row = 0; row < page.Model().rowCount(); ++row) {
    const LicenseItem& item = page.Model().Rows()[static_cast<std::size_t>(row)];
    if (item.itemId == 1 && item.isSystem) target = row;
  }
  ASSERT_GE(target, 0);
  page.TreeList()->SelectRow(target);
  // Releasing a connection changes the server's licenses: the next load rebuilds the rows.
  ASSERT_EQ(manager_.CurrentServer()->ReleaseUser(103), 0);
  dialog->Refresh();
  const LicenseItem* selected = page.Model().Row(page.TreeList()->SelectedRow());
  ASSERT_NE(selected, nullptr);
  // The selection follows the same item, system 1 of packet 1, even though the rows were rebuilt.
  EXPECT_EQ(selected->itemId, 1);
  EXPECT_TRUE(selected->isSystem);
  EXPECT_EQ(selected->packetId, 1);
  EXPECT_EQ(page.Model().rowCount(), 6);
}

TEST_F(MonitorDialogTest, UserPageDetailsAndTheConfigurationPage) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ui::CTabPageUser& users = *dialog->UserPage();
  int ben = -1;
  for (int row = 0; row < users.Model().rowCount(); ++row) {
    // The row is found by connection id 102 because its position depends on the sort.
    if (users.Model().Rows()[static_cast<std::size_t>(row)].connectionId == 102) ben = row;
  }
  ASSERT_GE(ben, 0);
  // The computer name is cut at ":!" without the full-login-name setting.
  EXPECT_EQ(users.Model().index(ben, 0).data().toString(), "NB-102");
  users.TreeList()->SelectRow(ben);
  QApplication::processEvents();
  QStringList lines;
  for (int i = 0; i < users.LowerList()->topLevelItemCount(); ++i) {
    lines << users.LowerList()->topLevelItem(i)->text(0);
  }
  EXPECT_EQ(lines.value(0), "ben on NB-102");
  EXPECT_TRUE(lines.contains("License Client version 2.6.45")) << lines.join('|').toStdString();
  EXPECT_TRUE(lines.contains("Plant Pool"));

  dialog->Tabs()->setCurrentIndex(CZorMonitorDlg::kConfigPage);
  // Changing the tab index is enough to switch the dialog's current page.
  EXPECT_EQ(dialog->CurrentPage(), CZorMonitorDlg::kConfigPage);
  ui::CTabPageConfig& config = *dialog->ConfigPage();
  EXPECT_EQ(config.Field(1)->text(), "ZOR license service 7.1");
  EXPECT_EQ(config.Field(2)->text(), "/srv/zor/reports");
  EXPECT_EQ(config.Field(3)->text(), "unlimited");  // 1070 answered 0
  EXPECT_EQ(config.Field(5)->text(), "60 minutes");
  EXPECT_EQ(config.Field(9)->text(), "1 day");
  EXPECT_FALSE(config.Field(0)->text().isEmpty());
}

TEST_F(MonitorDialogTest, FullLoginNameSettingShowsWholeComputerNames) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(std::string(kSelectWinsrv) +
                  "\n[Software\\TALVO\\ZorTools\\MonitoringDlg]\n\"FullLoginName\"=dword:00000001");
  // The switch is reset and pointed at FullLoginNameSwitch before the dialog opens. Both are
  // undone before any assertion.
  ResetFullLoginNameSwitch();
  SetFullLoginNameSource(&FullLoginNameSwitch);
  auto dialog = Open();
  QStringList computers;
  // The loop guards against a null dialog instead of using ASSERT. An early return would skip the
  // reset below.
  for (int row = 0; dialog && row < dialog->UserPage()->Model().rowCount(); ++row) {
    computers << dialog->UserPage()->Model().index(row, 0).data().toString();
  }
  SetFullLoginNameSource(nullptr);
  ResetFullLoginNameSwitch();
  EXPECT_TRUE(computers.contains("NB-102:!2")) << computers.join('|').toStdString();
}

TEST_F(MonitorDialogTest, LayoutValuesSurviveARestart) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(kSelectWinsrv);
  {
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    // The size is grown by 12 by 30 beyond the size the dialog opened with, which the
    // damaged-layout test shows is its minimum size.
    dialog->resize(dialog->width() + 12, dialog->height() + 30);
    QApplication::processEvents();
    dialog->UserPage()->TreeList()->header()->resizeSection(1, 211);
    dialog->UserPage()->SortByColumn(2);  // ascending by connection
    dialog->Tabs()->setCurrentIndex(CZorMonitorDlg::kLicensePage);
    dialog->reject();
  }
  const std::string hive = HiveText("HKCU.reg");
  EXPECT_NE(hive.find("Layout\\Screen"), std::string::npos) << hive;
  // The stored sort text for column 2 ascending, which the reopened page reads back on the lines
  // below.
  EXPECT_NE(hive.find("\"ListUserSort\"=\"2;1\""), std::string::npos) << hive;
  EXPECT_NE(hive.find("\"CurrentPage\"=dword:00000001"), std::string::npos) << hive;

  auto again = Open();
  ASSERT_TRUE(again);
  // The restored size is the minimum plus the same 12 by 30 that was added before closing.
  EXPECT_EQ(again->size(), again->minimumSize() + QSize(12, 30));
  EXPECT_EQ(again->UserPage()->TreeList()->header()->sectionSize(1), 211);
  EXPECT_EQ(again->UserPage()->Sort().column, 2);
  EXPECT_EQ(again->UserPage()->Sort().order, SortState::kAscending);
  EXPECT_EQ(again->CurrentPage(), CZorMonitorDlg::kLicensePage);
}

TEST_F(MonitorDialogTest, DamagedLayoutValuesGiveTheDefaultLayout) {
  AddUserSettings(
      "[Software\\TALVO\\ZorTools\\Layout\\Screen800x600\\ZorMonitor]\n\"XY\"=\"-1,50\"\n"
      "\"WH\"=\"abc\"\n\"WP\"=\"x\"\n\"ListUserW\"=\"x,,-5,99999999999\"\n"
      "\"ListUserSort\"=\"9;1\"\n\"ListUserH\"=\"99999,-3,5\"\n\"ListLicenseH\"=\"0,1,1\"");
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  // Each damaged value falls back to its default: minimum size, column widths of at least
  // kMinColumnWidth, sort by column 0 descending, and panes inside the page.
  EXPECT_EQ(dialog->size(), dialog->minimumSize());
  const QHeaderView* header = dialog->UserPage()->TreeList()->header();
  EXPECT_GE(header->sectionSize(2), LayoutNames::kMinColumnWidth);
  EXPECT_EQ(dialog->UserPage()->Sort().column, 0);
  EXPECT_EQ(dialog->UserPage()->Sort().order, SortState::kDescending);
  // Both panes stay on the page with their minimum height.
  const QWidget* upper = dialog->UserPage()->TreeList();
  const QWidget* lower = dialog->UserPage()->LowerList();
  EXPECT_GE(upper->height(), 0);
  EXPECT_GE(lower->height(), ui::CTabPagePacketing::kMinimumPane);
  EXPECT_LE(lower->geometry().bottom(), dialog->UserPage()->height());
}

// A language module whose templates are missing or damaged: a message, no dialog, no crash.
class BadTemplateTest : public WindowFixture {
 protected:
  // Builds a language module from the given files and installs it as language 1033. It checks that
  // Create fails and returns the error text.
  QString CreateWith(const std::vector<BundleFileSpec>& files) {
    platform::ResourceBundle bundle;
    EXPECT_EQ(bundle.Parse(BundleImage(files).image()), 0);
    int status = 0;
    module_ = platform::ResourceModule::FromBundle(std::move(bundle), "test.dll", status);
    EXPECT_TRUE(module_) << status;
    manager_.SetResourceModule(std::move(module_), 1033, 23);
    CZorMonitorDlg dialog(manager_, nullptr);
    QString error;
    EXPECT_FALSE(dialog.Create(error));
    return error;
  }
  std::unique_ptr<platform::ResourceModule> module_;
};

TEST_F(BadTemplateTest, MissingTemplateIsNamed) {
  const QString error = CreateWith({{"strings.txt", "1055\tZorMonitor\n"}});
  // A module with only a strings file has no template 8000 at all.
  EXPECT_TRUE(error.contains("no dialog template 8000")) << error.toStdString();
}

TEST_F(BadTemplateTest, MissingControlIsNamed) {
  const std::string form = R"(<ui version="4.0"><widget class="QWidget" name="f">
    <widget class="QComboBox" name="b"><property name="controlId" stdset="0"><number>1118</number>
    </property></widget></widget></ui>)";
  const QString error =
      CreateWith({{"strings.txt", "1055\tZorMonitor\n"}, {"templates/8000.ui", form}});
  // The error must name the template and the control ids that could not be used.
  EXPECT_TRUE(error.contains("template 8000 has no usable control 1118, 8209"))
      << error.toStdString();
}

TEST_F(BadTemplateTest, TemplateThatIsNoFormIsReported) {
  const QString error =
      CreateWith({{"strings.txt", "1055\tZorMonitor\n"}, {"templates/8000.ui", "<ui><widget"}});
  // A truncated form may fail either while being read or when its controls are looked up, so
  // either message is accepted.
  EXPECT_TRUE(error.contains("cannot be read") || error.contains("no usable control"))
      << error.toStdString();
}

}  // namespace
}  // namespace zor::test

namespace zor::test {
namespace {

// Waits for a lost server as the wait dialog would: tries again a bounded number of times.
class RetryingUser final : public platform::UserInteraction {
 public:
  platform::MessageAnswer ShowMessage(const platform::MessageBoxRequest& request) override {
    // Messages are left unanswered, so they never steer the test.
    return platform::UnansweredMessage(request);
  }
  // Counts every wait and runs the hook. Once waits exceeds giveUpAfter it gives up; until then it
  // sleeps 500 ms and tries again. With the default of 20, that allows about ten seconds of
  // retries.
  int WaitForServer(const platform::WaitForServerRequest&) override {
    ++waits;
    if (duringWait) duringWait();
    if (waits > giveUpAfter) return platform::kWaitGiveUp;
    std::this_thread::sleep_for(500ms);
    return platform::kWaitTryAgain;
  }
  int waits = 0;
  int giveUpAfter = 20;
  std::function<void()> duringWait;
};

TEST_F(MonitorDialogTest, KillingThePrimaryMovesTheWindowToTheStandby) {
  // The pair names each other by address, as the server file learns its partner from the primary.
  const int primaryPort = FreePort();
  const int standbyPort = FreePort();
  ASSERT_NE(primaryPort, 0);
  std::string pair = kWindowScenario;
  const std::string primaryAddress = "127.0.0.1:" + std::to_string(primaryPort);
  const std::string standbyAddress = "127.0.0.1:" + std::to_string(standbyPort);
  // The 16 characters replaced are "primary = WINSRV", and the 15 replaced below are "standby =
  // WINSB".
  pair.replace(pair.find("primary = WINSRV"), 16, "primary = " + primaryAddress);
  pair.replace(pair.find("standby = WINSB"), 15,
               "standby = " + standbyAddress + "\nprimary-address = " + primaryAddress);
  dir_.Write("pair.txt", pair);
  ASSERT_NE(StartServer("WINSRV", "--role primary", 0, "pair.txt", primaryPort), 0);
  // Saved now because starting the standby overwrites lastPid_.
  const pid_t primaryPid = lastPid_;
  ASSERT_NE(StartServer("WINSB", "--role standby", 0, "pair.txt", standbyPort), 0);
  // The server file gives WINSRV both ports, so the client knows where the standby is.
  WriteServerFile("WINSRV", primaryPort, standbyPort);
  RetryingUser waiting;
  // Waits answer through RetryingUser, so the lost primary is retried instead of shown in a
  // window.
  manager_.SetUserInteraction(&waiting);
  AddUserSettings(kSelectWinsrv);
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ASSERT_EQ(Info(*dialog, 4), "Test office");

  StopProcess(primaryPid, SIGKILL);
  const auto start = std::chrono::steady_clock::now();
  dialog->Refresh();
  const auto took = std::chrono::steady_clock::now() - start;
  // On failure, the first info field and the number of waits are printed.
  EXPECT_EQ(Info(*dialog, 4), "Standby office")
      << Info(*dialog, 0).toStdString() << "|" << waiting.waits;
  EXPECT_EQ(manager_.CurrentServer()->AbortState(), 0);
  EXPECT_GT(dialog->UserPage()->Model().rowCount(), 0);
  // The move to the standby must finish within 30 seconds.
  EXPECT_LT(took, 30s) << "the refresh came back";
}

}  // namespace
}  // namespace zor::test

namespace zor::test {
namespace {

TEST_F(MonitorDialogTest, ChoosingAnotherLanguageSaysWhenItTakesEffectAndIsSaved) {
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  QComboBox& box = *dialog->LanguageBox();
  ASSERT_EQ(box.count(), 2) << "the two modules of the build";
  EXPECT_EQ(box.itemData(box.currentIndex()).toUInt(), 1033u);
  // 1031 is stored as 0x407, which the registry check at the end looks for.
  const int german = box.findData(QVariant::fromValue(1031u));
  ASSERT_GE(german, 0);
  box.setCurrentIndex(german);
  // setCurrentIndex alone does not emit activated in Qt, so the signal a user's choice would send
  // is raised by hand.
  emit box.activated(german);
  ASSERT_EQ(user_.Shown().size(), 1u);
  EXPECT_NE(user_.Shown()[0].title.find(u"Language"), String::npos);
  EXPECT_NE(user_.Shown()[0].text.find(u"next time"), String::npos);
  dialog->reject();
  EXPECT_NE(HiveText("HKCU.reg").find("\"Language\"=dword:00000407"), std::string::npos);
}

TEST_F(MonitorDialogTest, ApplyTakesANewRefreshPeriodAtOnce) {
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  // Apply is enabled only after the period has been edited.
  EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
  dialog->RefreshEdit()->setText("45");
  EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
  QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
  EXPECT_EQ(dialog->RefreshTimer().interval(), 45000);
  // 45 seconds gives a timer interval of 45000 ms and is stored as 0x2d.
  EXPECT_NE(HiveText("HKCU.reg").find("\"RefreshTime\"=dword:0000002d"), std::string::npos);
  // A period of 0 would leave the window no time between refreshes: it runs at the least there is.
  dialog->RefreshEdit()->setText("0");
  dialog->ApplyRefreshPeriod();
  // A period of 0 is raised to the least allowed, 10 seconds.
  EXPECT_EQ(dialog->RefreshTimer().interval(), 10000);
}

TEST_F(MonitorDialogTest, TheBorderBetweenThePanesStopsAtTheirMinimum) {
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ui::CTabPageUser& page = *dialog->UserPage();
  QWidget* form = page.Form();
  QWidget* upper = page.TreeList();
  QWidget* lower = page.LowerList();
  const int upperHeight = upper->height();
  const int lowerHeight = lower->height();
  // The press point lies halfway between the bottom of the upper pane and the top of the lower
  // pane, inside the border.
  const QPoint border(upper->x() + 20, (upper->geometry().bottom() + lower->y()) / 2);
  QTest::mouseMove(form, border);
  QTest::mousePress(form, Qt::LeftButton, {}, border);
  QTest::mouseMove(form, border + QPoint(0, 30));
  EXPECT_EQ(upper->height(), upperHeight + 30);
  EXPECT_EQ(lower->height(), lowerHeight - 30);
  // Further down than the lower pane's minimum allows: the border stays where it was.
  QTest::mouseMove(form, QPoint(border.x(), lower->geometry().bottom() - 10));
  EXPECT_EQ(upper->height(), upperHeight + 30);
  QTest::mouseRelease(form, Qt::LeftButton, {}, border + QPoint(0, 30));
  dialog->reject();
  // The saved upper height starts with the height left after the 30 px drag.
  EXPECT_NE(HiveText("HKCU.reg").find("\"ListUserH\"=\"" + std::to_string(upperHeight + 30)),
            std::string::npos);
}

TEST_F(MonitorDialogTest, ClosedMaximisedReopensMaximisedWithItsNormalSizeKept) {
  {
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    // The normal size is made 10 by 10 larger and saved when the dialog closes.
    dialog->resize(dialog->width() + 10, dialog->height() + 10);
    dialog->reject();
  }
  {
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    // This dialog closes while maximised, and its normal size must not be overwritten by the
    // maximised size.
    dialog->showMaximized();
    QApplication::processEvents();
    dialog->reject();
  }
  // Created but never shown, so the values read are the stored ones.
  auto again = std::make_unique<CZorMonitorDlg>(manager_, nullptr);
  QString error;
  ASSERT_TRUE(again->Create(error));
  EXPECT_TRUE(again->RememberedMaximised());
  EXPECT_EQ(again->size(), again->minimumSize() + QSize(10, 10));
}

}  // namespace
}  // namespace zor::test

namespace zor::test {
namespace {

TEST_F(MonitorDialogTest, ATimerTickWhileTheServerIsWaitedForDoesNotRefreshAgain) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  const pid_t server = lastPid_;
  RetryingUser waiting;
  // With 0, the first call already exceeds the limit, so the first wait gives up.
  waiting.giveUpAfter = 0;
  manager_.SetUserInteraction(&waiting);
  AddUserSettings(kSelectWinsrv);
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  // The wait window's event loop delivers a timer tick.
  waiting.duringWait = [&] { dialog->Refresh(); };
  StopProcess(server, SIGKILL);
  dialog->Refresh();
  EXPECT_EQ(waiting.waits, 1);
  EXPECT_EQ(manager_.CurrentServer()->AbortState(), kStatusGivenUp);
  // Once the server is given up, the info fields and the user list are empty.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Info(*dialog, i).isEmpty()) << i;
  EXPECT_EQ(dialog->UserPage()->Model().rowCount(), 0);
}

}  // namespace
}  // namespace zor::test

namespace zor::test {
namespace {

TEST_F(MonitorDialogTest, EscapeInAListReachesTheDialogOnlyWhenForwarded) {
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ui::CGuardTreeListCtrl* list = dialog->UserPage()->TreeList();
  // The window is activated and the list given focus, so the key clicks go to the list.
  dialog->activateWindow();
  list->setFocus();
  list->SetForwardKeys(false);
  // With forwarding off, the list keeps Escape and the dialog stays open.
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible());
  list->SetForwardKeys(true);
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible()) << "Cancel closed the dialog";
}

}  // namespace
}  // namespace zor::test

namespace zor::test {
namespace {

TEST_F(MonitorDialogTest, ShowingAPageAgainAsksNothingARefreshAsksAgain) {
  const std::string log = dir_.str() + "/questions.log";
  ASSERT_NE(StartServer("WINSRV", "--role standalone --log " + ShellQuote(log)), 0);
  // A stored page of 2 opens the configuration page, so opening asks the 3013 question once.
  AddUserSettings(std::string(kSelectWinsrv) + "\"CurrentPage\"=dword:00000002");
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  auto asked = [&] {
    const std::string text = TempDir::Read(log);
    int count = 0;
    // Counts every occurrence, moving one character past each match so the search goes on.
    for (std::size_t at = 0; (at = text.find("3013 p1", at)) != std::string::npos; ++at) ++count;
    return count;
  };
  EXPECT_EQ(asked(), 1);
  dialog->Tabs()->setCurrentIndex(CZorMonitorDlg::kUserPage);
  // Showing a page again uses the answer already loaded. Only F5 asks again.
  dialog->Tabs()->setCurrentIndex(CZorMonitorDlg::kConfigPage);
  EXPECT_EQ(asked(), 1);
  QTest::keyClick(dialog.get(), Qt::Key_F5);
  EXPECT_EQ(asked(), 2);
}

}  // namespace
}  // namespace zor::test

namespace zor::test {
namespace {

// The server goes away while the window shows it: the wait window counts down for it; given up,
// F5 asks for it again through the same wait (no connection failure message), and once it is
// back F5 takes the window to it again.
TEST_F(MonitorDialogTest, F5AfterTheServerWasGivenUpWaitsForItAgain) {
  // The same port is used when the server is restarted, so the client finds it again.
  const int port = FreePort();
  ASSERT_NE(StartServer("WINSRV", "--role standalone", 0, "scenario.txt", port), 0);
  ui::QtUserInteraction windows(manager_.ResourceModule());
  manager_.SetUserInteraction(&windows);
  ScopedUserInteraction current(windows);
  AddUserSettings(kSelectWinsrv);
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  ASSERT_EQ(Info(*dialog, 4), "Test office");
  // Every modal window the window opens is named and closed: the wait by giving up, or, once the
  // server is back, by trying again (a bounded number of times, while the transport still holds
  // off after the failures).
  QStringList modal;
  bool tryAgain = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* shown = QApplication::activeModalWidget();
    // The main dialog is never closed by this timer. Only other modal windows are recorded.
    if (shown == nullptr || shown == dialog.get()) return;
    modal.push_back(QString::fromLatin1(shown->metaObject()->className()) + ":" +
                    shown->windowTitle());
    auto* wait = qobject_cast<ui::CMonitorWaitServerDlg*>(shown);
    // Once the server is back, a wait is accepted (try again) after 50 ms, at most 100 times in
    // total.
    if (wait != nullptr && tryAgain && modal.size() < 100) {
      std::this_thread::sleep_for(50ms);
      wait->accept();
    } else {
      // Every other modal window is rejected. For a wait window this means giving up.
      static_cast<QDialog*>(shown)->reject();
    }
  });
  closer.start(0);

  StopProcess(lastPid_, SIGKILL);
  dialog->Refresh();
  // The first refresh after the kill must show exactly one wait window and nothing else.
  ASSERT_EQ(modal.size(), 1) << modal.join('|').toStdString();
  EXPECT_TRUE(modal[0].startsWith("zor::ui::CMonitorWaitServerDlg")) << modal[0].toStdString();
  EXPECT_EQ(manager_.CurrentServer()->AbortState(), kStatusGivenUp);

  QTest::keyClick(dialog.get(), Qt::Key_F5);
  ASSERT_EQ(modal.size(), 2) << modal.join('|').toStdString();
  EXPECT_TRUE(modal[1].startsWith("zor::ui::CMonitorWaitServerDlg")) << modal[1].toStdString();
  // After the second give-up, the info fields stay empty.
  EXPECT_TRUE(Info(*dialog, 4).isEmpty());

  ASSERT_NE(StartServer("WINSRV", "--role standalone", 0, "scenario.txt", port), 0);
  tryAgain = true;
  QTest::keyClick(dialog.get(), Qt::Key_F5);
  // Even after the restart, every modal window seen must be a wait window.
  EXPECT_EQ(modal.filter("CMonitorWaitServerDlg").size(), modal.size())
      << "nothing but the wait: " << modal.join('|').toStdString();
  EXPECT_EQ(manager_.CurrentServer()->AbortState(), 0);
  EXPECT_EQ(Info(*dialog, 4), "Test office");
  EXPECT_GT(dialog->UserPage()->Model().rowCount(), 0);
  closer.stop();
  // Puts the fixture's scripted interaction back in the manager.
  manager_.SetUserInteraction(&user_);
}

}  // namespace
}  // namespace zor::test
