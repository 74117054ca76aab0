// The small dialogs from the real language module: the wait for a lost server, the message
// dialog and the information dialog.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "server/WaitServerDlg.h"
#include "ui/InfoDlg.h"
#include "ui/MessageDialog.h"
#include "ui/PasswordEdit.h"
#include "ui/QtText.h"
#include "ui/WaitServerDialog.h"
#include "ui/WindowFixture.h"

namespace zor::test {
namespace {

using SmallDialogsTest = WindowFixture;

TEST_F(SmallDialogsTest, WaitCountsDownAndTriesAgainByItself) {
  ui::CMonitorWaitServerDlg dialog(manager_.ResourceModule(), u"ZORSRV01", nullptr);
  QString error;
  ASSERT_TRUE(dialog.Create(error)) << error.toStdString();
  EXPECT_TRUE(dialog.windowTitle().contains("ZORSRV01"));
  EXPECT_TRUE(dialog.Countdown()->text().contains("15"));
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
  EXPECT_FALSE(edit.isUndoAvailable()) << "no step back to the password";

  QString own = QStringLiteral("s3cret").repeated(2);
  const QChar* buffer = own.constData();
  ASSERT_TRUE(ui::OverwriteText(own));
  EXPECT_EQ(own.constData(), buffer) << "overwritten in place, not a copy";
  EXPECT_EQ(own, QString(12, QChar(0)));
  QString shared = QStringLiteral("s3cret").repeated(2);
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
  EXPECT_FALSE(shortOne.Button(ui::CMonitorMessageDialog::kButtonC)->isVisibleTo(&shortOne));
  EXPECT_EQ(shortOne.Button(ui::CMonitorMessageDialog::kButtonA)->text(), "Yes");
  shortOne.reject();  // the close box
  EXPECT_EQ(shortOne.Answer(), ui::kAnswerNo);
  EXPECT_GT(longOne.width(), shortOne.width()) << "a long title widens it";
  EXPECT_GT(longOne.height(), shortOne.height()) << "a long text makes it taller";
  const QPushButton* ok = longOne.Button(ui::CMonitorMessageDialog::kButtonA);
  EXPECT_GE(ok->y(), longOne.TextLabel()->geometry().bottom()) << "the button below the text";
  EXPECT_FALSE(longOne.Button(ui::CMonitorMessageDialog::kButtonB)->isVisibleTo(&longOne));
}

TEST_F(SmallDialogsTest, InformationWithoutVersionHasAnEmptyVersionLine) {
  ui::CMonitorInfoDlg withVersion(manager_.ResourceModule(), "1.2.3", nullptr);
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

}  // namespace
}  // namespace zor::test
