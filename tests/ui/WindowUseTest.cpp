// The main dialog used as a person uses it: rows chosen with keys and then with the mouse, the
// border dragged and the window opened again, a server name removed, refresh periods typed.
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include "ui/QtText.h"
#include "ui/TabPageLicense.h"
#include "ui/TabPageUser.h"
#include "ui/TemplateLoader.h"
#include "ui/WindowFixture.h"
#include "ui/ZorMonitorDlg.h"

namespace zor::test {
namespace {

using ui::CZorMonitorDlg;

constexpr const char* kSelectWinsrv =
    "[Software\\TALVO\\ZorTools\\ZorMonitor]\n\"Server\"=\"WINSRV\"\n";

class WindowUseTest : public WindowFixture {
 protected:
  std::string Log() const { return TempDir::Read(dir_.path() / "questions.log"); }
  std::string LogOption() const { return " --log " + ShellQuote(dir_.str() + "/questions.log"); }

  // A click on the row's middle, as the mouse gives it.
  static void ClickRow(QTreeView& list, int row) {
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
  }
  static QString FirstLine(const QTreeWidget& pane) {
    return pane.topLevelItemCount() > 0 ? pane.topLevelItem(0)->text(0) : QString();
  }
};

// Keys first, then the mouse: the pane follows the row the click made current, on both pages,
// and asks the server for that row's details.
TEST_F(WindowUseTest, AClickAfterTheArrowKeysMovesTheLowerPaneToTheClickedRow) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone" + LogOption()), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = Open();
  ASSERT_TRUE(dialog);

  ui::CTabPageUser& users = *dialog->UserPage();
  ASSERT_GE(users.Model().rowCount(), 4);
  QTest::keyClick(users.TreeList(), Qt::Key_Down);
  QApplication::processEvents();
  const int keyed = users.TreeList()->SelectedRow();
  ASSERT_GE(keyed, 0);
  const int clicked = keyed == 3 ? 2 : 3;
  ClickRow(*users.TreeList(), clicked);
  EXPECT_EQ(users.TreeList()->SelectedRow(), clicked);
  const _zoruserdata& record = users.Model().Rows()[static_cast<std::size_t>(clicked)];
  EXPECT_TRUE(FirstLine(*users.LowerList()).startsWith(ui::ToQ(record.user) + " on "))
      << FirstLine(*users.LowerList()).toStdString();
  EXPECT_NE(Log().find("operation=1659 p1=" + std::to_string(record.connectionId) + " "),
            std::string::npos)
      << "the clicked connection's details were not asked for";

  dialog->Tabs()->setCurrentIndex(CZorMonitorDlg::kLicensePage);
  QApplication::processEvents();
  ui::CTabPageLicense& licenses = *dialog->LicensePage();
  ASSERT_GE(licenses.Model().rowCount(), 4);
  licenses.TreeList()->setFocus();
  QTest::keyClick(licenses.TreeList(), Qt::Key_Down);
  QApplication::processEvents();
  const int keyedItem = licenses.TreeList()->SelectedRow();
  const int clickedItem = keyedItem == 3 ? 2 : 3;
  ClickRow(*licenses.TreeList(), clickedItem);
  const LicenseItem& item = licenses.Model().Rows()[static_cast<std::size_t>(clickedItem)];
  ASSERT_TRUE(licenses.ShownItem().has_value());
  EXPECT_EQ(*licenses.ShownItem(), KeyOf(item));
  const std::string holders = "operation=" + std::string(item.isSystem ? "1603" : "1604") +
                              " p1=" + std::to_string(item.itemId) +
                              " p2=" + std::to_string(item.packetId) + " ";
  EXPECT_NE(Log().find(holders), std::string::npos) << holders;
}

// The border moved with the mouse and the window closed: the next window has the same panes.
TEST_F(WindowUseTest, PaneHeightsComeBackAfterARestart) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(kSelectWinsrv);
  QRect upperBefore;
  QRect lowerBefore;
  {
    auto dialog = Open();
    ASSERT_TRUE(dialog);
    ui::CTabPageUser& page = *dialog->UserPage();
    QWidget* upper = page.TreeList();
    QWidget* lower = page.LowerList();
    const QPoint border(upper->x() + 20, (upper->geometry().bottom() + lower->y()) / 2);
    QTest::mouseMove(page.Form(), border);
    QTest::mousePress(page.Form(), Qt::LeftButton, {}, border);
    QTest::mouseMove(page.Form(), border - QPoint(0, 60));
    QTest::mouseRelease(page.Form(), Qt::LeftButton, {}, border - QPoint(0, 60));
    upperBefore = upper->geometry();
    lowerBefore = lower->geometry();
    dialog->reject();
  }
  auto again = Open();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->UserPage()->TreeList()->geometry(), upperBefore);
  EXPECT_EQ(again->UserPage()->LowerList()->geometry(), lowerBefore);
}

// Remove takes the typed name out of the list and asks no server, neither the one removed nor
// another; the connection shown stays.
TEST_F(WindowUseTest, RemoveTakesTheNameOutAndConnectsToNothing) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone" + LogOption()), 0);
  ASSERT_NE(
      StartServer("OTHER", "--role standalone --log " + ShellQuote(dir_.str() + "/other.log")), 0);
  AddUserSettings(
      "[Software\\TALVO\\ZorTools\\ZorMonitor]\n\"Server\"=\"OTHER\"\n\"Server1\"=\"WINSRV\"\n"
      "\"Server2\"=\"GONE\"\n");
  WriteServerFile("GONE", FreePort(), 0);
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  // Connected to OTHER, the first; WINSRV chosen from the list.
  dialog->ServerBox()->setCurrentIndex(1);
  dialog->SelectServer(true);
  ASSERT_EQ(dialog->CurrentServerName(), u"WINSRV");
  const std::size_t otherQuestions = TempDir::Read(dir_.path() / "other.log").size();

  for (const char* removed : {"GONE", "OTHER"}) {
    SCOPED_TRACE(removed);
    dialog->ServerBox()->lineEdit()->setText(removed);
    QTest::mouseClick(ui::ControlSet(dialog->Form(), CZorMonitorDlg::kTemplateId)
                          .Find(CZorMonitorDlg::kRemoveServer),
                      Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(dialog->CurrentServerName(), u"WINSRV");
    EXPECT_EQ(dialog->ServerBox()->currentText(), "WINSRV");
    EXPECT_TRUE(user_.Shown().empty()) << ui::ToQ(user_.Shown().back().title).toStdString();
  }
  EXPECT_EQ(dialog->ServerBox()->Entries(), std::vector<String>{u"WINSRV"});
  EXPECT_EQ(TempDir::Read(dir_.path() / "other.log").size(), otherQuestions)
      << "a removed server was asked";
  EXPECT_EQ(manager_.CurrentServer()->AbortState(), 0);

  // The connected server's own name: the connection closes, nothing else is connected.
  dialog->ServerBox()->lineEdit()->setText("WINSRV");
  dialog->RemoveServer();
  EXPECT_EQ(manager_.CurrentServer(), nullptr);
  EXPECT_TRUE(dialog->ServerBox()->Entries().empty());
  EXPECT_TRUE(dialog->InfoField(0)->text().isEmpty());
}

// What a typed refresh period runs at is what the field shows and the settings keep.
TEST_F(WindowUseTest, TypedRefreshPeriodsAreShownAndStoredAsTheyRun) {
  auto dialog = Open();
  ASSERT_TRUE(dialog);
  struct Case {
    const char* typed;
    int runs;  // seconds
  } cases[] = {{"45", 45},       {"5", 10},  {"0", 10},  {"", 10},
               {"99999", 10000}, {"10", 10}, {"12", 12}, {"", 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed '") + c.typed + "'");
    QLineEdit* edit = dialog->RefreshEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, c.typed);
    QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(dialog->RefreshTimer().interval(), c.runs * 1000);
    EXPECT_EQ(edit->text().toInt(), c.runs) << edit->text().toStdString();
    char stored[40];
    std::snprintf(stored, sizeof stored, "\"RefreshTime\"=dword:%08x", c.runs);
    EXPECT_NE(HiveText("HKCU.reg").find(stored), std::string::npos) << stored;
  }
}

}  // namespace
}  // namespace zor::test
