// The small dialogs from the real language module: the wait for a lost server, the message
// dialog and the information dialog.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "server/WaitServerDlg.h"
#include "ui/DesktopOpener.h"
#include "ui/InfoDlg.h"
#include "ui/MessageDialog.h"
#include "ui/PasswordEdit.h"
#include "ui/QtText.h"
#include "ui/TemplateLoader.h"
#include "ui/WaitServerDialog.h"
#include "ui/WindowFixture.h"

namespace zor::test {
namespace {

using SmallDialogsTest = WindowFixture;

// Each OnTick lowers the shown count by one; the dialog ends by itself only when the count runs
// out, with the answer to try again.
TEST_F(SmallDialogsTest, WaitCountsDownAndTriesAgainByItself) {
  ui::CMonitorWaitServerDlg dialog(manager_.ResourceModule(), u"ZORSRV01", nullptr);
  QString error;
  ASSERT_TRUE(dialog.Create(error)) << error.toStdString();
  EXPECT_TRUE(dialog.windowTitle().contains("ZORSRV01"));
  EXPECT_TRUE(dialog.Countdown()->text().contains("15"));
  // One tick short of the start count leaves the display at 1 and the dialog still open, so its
  // result stays 0, the value of a dialog that has not finished.
  for (int tick = 1; tick < CWaitServerDlg::kStartSeconds; ++tick) dialog.OnTick();
  EXPECT_TRUE(dialog.Countdown()->text().contains(" 1 "));
  EXPECT_EQ(dialog.result(), 0);
  dialog.OnTick();
  EXPECT_EQ(dialog.result(), CWaitServerDlg::kTryNow);
}

TEST_F(SmallDialogsTest, WaitCancelGivesUp) {
  ui::CMonitorWaitServerDlg dialog(manager_.ResourceModule(), u"ZORSRV01", nullptr);
  QString error;
  ASSERT_TRUE(dialog.Create(error));
  dialog.show();
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    // The button whose control id is 2 is the one that cancels; clicking it must end the dialog
    // with kGiveUp rather than wait for the count.
    if (button->property(ui::kControlIdProperty).toInt() == 2) button->click();
  }
  EXPECT_EQ(dialog.result(), CWaitServerDlg::kGiveUp);
}

// A password leaves the edit as a wiping secret; the edit's buffer is zeroed where it is held once.
TEST_F(SmallDialogsTest, PasswordTakenFromAnEditIsWipedThere) {
  QLineEdit edit;
  QTest::keyClicks(&edit, "pa55word");  // typed, so that the edit's history holds the characters
  EXPECT_EQ(ui::PasswordOf(edit).View(), StringView(u"pa55word"));
  ui::WipePassword(edit);
  EXPECT_TRUE(edit.text().isEmpty());
  // Clearing the text alone would leave the password one undo step away, so the wipe must also
  // drop the edit's history.
  EXPECT_FALSE(edit.isUndoAvailable()) << "no step back to the password";

  // repeated builds the text at run time, so own holds a buffer of its own that can be written in
  // place, unlike the literal's static data.
  QString own = QStringLiteral("s3cret").repeated(2);
  const QChar* buffer = own.constData();
  ASSERT_TRUE(ui::OverwriteText(own));
  EXPECT_EQ(own.constData(), buffer) << "overwritten in place, not a copy";
  EXPECT_EQ(own, QString(12, QChar(0)));
  QString shared = QStringLiteral("s3cret").repeated(2);
  // The copy shares the buffer with shared, so writing in place would wipe other too;
  // OverwriteText must refuse and answer false.
  const QString other = shared;
  EXPECT_FALSE(ui::OverwriteText(shared)) << "another holder's text is not touched";
  EXPECT_EQ(other, QStringLiteral("s3cret").repeated(2));
}

TEST_F(SmallDialogsTest, MessageDialogButtonsAndSize) {
  const QString longText = QString("A long message text. ").repeated(30);
  ui::CMonitorMessageDialog shortOne(manager_.ResourceModule(), "Title", "Short.", 8009,
                                     ui::kSetYesNo, nullptr);
  ui::CMonitorMessageDialog longOne(manager_.ResourceModule(), QString("Title ").repeated(30),
                                    longText, 8010, ui::kSetOk, nullptr);
  QString error;
  ASSERT_TRUE(shortOne.Create(error)) << error.toStdString();
  ASSERT_TRUE(longOne.Create(error)) << error.toStdString();
  // A yes/no set uses only two buttons, so the third stays hidden.
  EXPECT_FALSE(shortOne.Button(ui::CMonitorMessageDialog::kButtonC)->isVisibleTo(&shortOne));
  EXPECT_EQ(shortOne.Button(ui::CMonitorMessageDialog::kButtonA)->text(), "Yes");
  shortOne.reject();  // the close box
  // Closing the dialog without a button counts as No.
  EXPECT_EQ(shortOne.Answer(), ui::kAnswerNo);
  // Both dialogs size themselves to their title and text, so the long one must come out wider and
  // taller than the short one.
  EXPECT_GT(longOne.width(), shortOne.width()) << "a long title widens it";
  EXPECT_GT(longOne.height(), shortOne.height()) << "a long text makes it taller";
  const QPushButton* ok = longOne.Button(ui::CMonitorMessageDialog::kButtonA);
  EXPECT_GE(ok->y(), longOne.TextLabel()->geometry().bottom()) << "the button below the text";
  EXPECT_FALSE(longOne.Button(ui::CMonitorMessageDialog::kButtonB)->isVisibleTo(&longOne));
}

TEST_F(SmallDialogsTest, InformationWithoutVersionHasAnEmptyVersionLine) {
  ui::CMonitorInfoDlg withVersion(manager_.ResourceModule(), "1.2.3", nullptr);
  // An empty QString must give an empty line, not "Version" with nothing after it.
  ui::CMonitorInfoDlg without(manager_.ResourceModule(), QString(), nullptr);
  QString error;
  ASSERT_TRUE(withVersion.Create(error)) << error.toStdString();
  ASSERT_TRUE(without.Create(error));
  EXPECT_EQ(withVersion.VersionLine()->text(), "Version 1.2.3");
  EXPECT_TRUE(without.VersionLine()->text().isEmpty());
  EXPECT_EQ(withVersion.Description()->text(), "ZorMonitor x64");
  EXPECT_TRUE(withVersion.Mail()->Target().startsWith("mailto:"));
  EXPECT_FALSE(withVersion.Mail()->Visited());
}

// What the desktop's opener answered: a computer without one, an opener that finds nothing to
// open with, one that opens. The information dialog's link turns visited only when it was opened,
// and says so when it was not.
TEST_F(SmallDialogsTest, OpenersThatFailAreToldAndLeaveTheLinkUnvisited) {
  // PATH is saved so that it can be put back after the test.
  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath != nullptr ? oldPath : "";
  const fs::path bin = dir_.path() / "opener-bin";
  fs::create_directories(bin);
  ::setenv("PATH", bin.c_str(), 1);
  // Pumps events for up to 10 seconds; if the callback never answers, this returns an empty
  // optional, so a silent opener fails apart from one that answers false.
  auto opened = [](const QString& target) {
    std::optional<bool> answer;
    QObject context;
    ui::OpenWithDesktop(target, &context, [&](bool ok) { answer = ok; });
    QElapsedTimer waited;
    waited.start();
    while (!answer && waited.elapsed() < 10000)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    return answer;
  };
  EXPECT_EQ(opened("/tmp"), std::optional<bool>(false)) << "no opener at all";
  auto opener = [&](int status) {
    const fs::path script = bin / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nexit " << status << "\n";
    // owner_all includes execute, without which the script could not be run as the opener.
    fs::permissions(script, fs::perms::owner_all);
  };
  opener(3);  // the opener's "no program for this"
  EXPECT_EQ(opened("/tmp"), std::optional<bool>(false));
  opener(0);
  EXPECT_EQ(opened("/tmp"), std::optional<bool>(true));

  // The opener fails again, so clicking the dialog's link must bring up a message.
  opener(3);
  ui::CMonitorInfoDlg info(manager_.ResourceModule(), "1.2.3", nullptr);
  QString error;
  ASSERT_TRUE(info.Create(error)) << error.toStdString();
  info.show();
  QString told;
  // The message box is modal and blocks the click's path, so a timer inside the nested loop reads
  // its text and closes it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      told = box->text();
      box->reject();
    }
  });
  poll.start(10);
  // The link label is found by its control id in the dialog's template form, the widget a real
  // click would reach.
  auto* mail = qobject_cast<QLabel*>(ui::ControlSet(info.Form(), ui::CMonitorInfoDlg::kTemplateId)
                                         .Find(ui::CMonitorInfoDlg::kMailLink));
  ASSERT_NE(mail, nullptr);
  QTest::mouseClick(mail, Qt::LeftButton);
  QElapsedTimer waited;
  waited.start();
  while (told.isEmpty() && waited.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  poll.stop();
  ::setenv("PATH", savedPath.c_str(), 1);
  EXPECT_TRUE(told.contains("could not be opened")) << told.toStdString();
  EXPECT_TRUE(told.contains("mailto:")) << told.toStdString();
  EXPECT_FALSE(info.Mail()->Visited());
}

}  // namespace
}  // namespace zor::test
