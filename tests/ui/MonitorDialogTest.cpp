// The main dialog built from the real language module against a real zor-simulator.
#include <QHeaderView>
#include <QTreeWidget>

#include "ui/QtText.h"
#include "ui/TabPageConfig.h"
#include "ui/TabPageLicense.h"
#include "ui/TabPageUser.h"
#include "ui/WindowFixture.h"
#include "ui/ZorMonitorDlg.h"

namespace zor::test {
namespace {

using ui::CZorMonitorDlg;

class MonitorDialogTest : public WindowFixture {
 protected:
  std::unique_ptr<CZorMonitorDlg> Open() {
    auto dialog = std::make_unique<CZorMonitorDlg>(manager_, nullptr);
    QString error;
    EXPECT_TRUE(dialog->Create(error)) << error.toStdString();
    dialog->show();
    QApplication::processEvents();
    return dialog;
  }
};

TEST_F(MonitorDialogTest, Debug) {
  ASSERT_NE(StartServer("WINSRV", "--role standalone"), 0);
  AddUserSettings(
      "[Software\\TALVO\\ZorTools\\ZorMonitor]\n\"Server\"=\"WINSRV\"\n\"CurrentPage\"=dword:"
      "00000001");
  auto dialog = Open();
  auto* page = dialog->LicensePage();
  std::printf("page %d %d %d %d visible %d\n", page->x(), page->y(), page->width(), page->height(),
              page->isVisible());
  std::printf("form %d %d %d %d visible %d\n", page->Form()->x(), page->Form()->y(),
              page->Form()->width(), page->Form()->height(), page->Form()->isVisible());
  std::printf("packets %zu abort %d gen %d\n", dialog->Packets().size(),
              manager_.CurrentServer()->AbortState(), manager_.CurrentServer()->Generation());
  for (auto& m : user_.Shown()) std::printf("msg %s\n", ui::ToQ(m.text).toStdString().c_str());
  auto* tree = page->TreeList();
  std::printf("tree %d %d %d %d visible %d rows %d\n", tree->x(), tree->y(), tree->width(),
              tree->height(), tree->isVisible(), page->Model().rowCount());
}

}  // namespace
}  // namespace zor::test
