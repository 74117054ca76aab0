// The monitor's dialogs built from the real language module against a real zor-simulator: the
// removal of a connection, the report dialog's checks and settings, the credential prompt.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "server/MonitorRdsServer.h"
#include "ui/CredentialDialog.h"
#include "ui/LoginDlg.h"
#include "ui/QtText.h"
#include "ui/QtUserInteraction.h"
#include "ui/RemoveConnection.h"
#include "ui/ReportDlg.h"
#include "ui/WindowFixture.h"
#include "ui/ZorMonitorDlg.h"

namespace zor::test {
namespace {

using platform::MessageAnswer;
using ui::CZorMonitorDlg;
using ui::ToQ;

// Registry text that selects WINSRV as the monitor's server. AddUserSettings applies it before a
// dialog is opened.
constexpr const char* kSelectWinsrv =
    "[Software\\TALVO\\ZorTools\\ZorMonitor]\n\"Server\"=\"WINSRV\"\n";

// Runs `step` on the modal dialog of type T once it is shown (bounded), while the caller's exec
// runs.
template <typename T>
void WhenModal(std::function<void(T&)> step) {
  // The counter and the function are both held by shared pointers, so every queued timer call sees
  // the same state. The lambda also keeps its own function alive between reposts.
  auto tries = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [step, tries, poll] {
    // The caller is blocked inside exec, so the step can only find the modal dialog by polling
    // from that dialog's own event loop.
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      step(*dialog);
      return;
    }
    // Polls every 10 ms and stops after 500 tries, about five seconds, without running the step.
    if (++*tries < 500) QTimer::singleShot(10, *poll);
  };
  // The first check runs on the next turn of the event loop, by which time the caller has normally
  // entered exec.
  QTimer::singleShot(0, *poll);
}

class DialogsTest : public WindowFixture {
 protected:
  // Create must succeed before show. processEvents then runs the pending events before the test
  // inspects the dialog.
  std::unique_ptr<CZorMonitorDlg> OpenMain() {
    auto dialog = std::make_unique<CZorMonitorDlg>(manager_, nullptr);
    QString error;
    EXPECT_TRUE(dialog->Create(error)) << error.toStdString();
    dialog->show();
    QApplication::processEvents();
    return dialog;
  }
  // The file is written by a simulator started with LogOptions. Tests compare its size or search
  // it for operation lines.
  std::string Log() const { return TempDir::Read(dir_.path() / "questions.log"); }
  // Only the most recent message counts, judged by whether its title holds the code. An empty list
  // gives false.
  static bool ShownCode(const std::vector<platform::MessageBoxRequest>& shown, const char* number) {
    return !shown.empty() && ui::ToQ(shown.back().title).contains(QString::fromLatin1(number));
  }
  // Returns the result of RemoveConnection. The tests expect true only when the release was sent.
  bool Remove(CZorMonitorDlg& dialog, std::int32_t id, bool isMonitor) {
    return ui::RemoveConnection(manager_.ResourceModule(), dialog.Connection(), id, isMonitor,
                                &dialog, dialog);
  }
  std::string LogOptions() const {
    // ShellQuote protects the temporary path when it is placed into the server's command line.
    return "--role standalone --log " + ShellQuote(dir_.str() + "/questions.log");
  }
};

TEST_F(DialogsTest, OwnConnectionIsRefusedWithoutAskingTheServer) {
  ASSERT_NE(StartServer("WINSRV", LogOptions()), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = OpenMain();
  const std::size_t before = Log().size();
  // The current server's session id stands for the monitor's own connection.
  const auto own = static_cast<std::int32_t>(manager_.CurrentServer()->SessionId());
  EXPECT_FALSE(Remove(*dialog, own, true));
  EXPECT_TRUE(ShownCode(user_.Shown(), "13.33"));
  // If the log grew, the added text is printed, which shows what was sent to the server.
  EXPECT_EQ(Log().size(), before) << Log().substr(before);
}

TEST_F(DialogsTest, ServerWithoutPasswordReleasesAfterTheQuestion) {
  ASSERT_NE(StartServer("WINSRV", LogOptions()), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = OpenMain();
  // Yes answers the confirmation. The log must then hold an 8050 line and a 1170 line naming
  // connection 101.
  user_.SetNextAnswers({MessageAnswer::Yes});
  EXPECT_TRUE(Remove(*dialog, 101, false));
  EXPECT_TRUE(ShownCode(user_.Shown(), "13.34"));
  EXPECT_NE(Log().find("operation=8050 p1=0 "), std::string::npos);
  EXPECT_NE(Log().find("operation=1170 p1=101 "), std::string::npos);
}

TEST_F(DialogsTest, NoAnswerToTheQuestionSendsNoRelease) {
  ASSERT_NE(StartServer("WINSRV", LogOptions()), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = OpenMain();
  user_.SetNextAnswers({MessageAnswer::No});
  // Answering No must leave the log with no 1170 line at all.
  EXPECT_FALSE(Remove(*dialog, 101, false));
  EXPECT_EQ(Log().find("operation=1170"), std::string::npos);
}

TEST_F(DialogsTest, WrongPasswordKeepsTheLoginOpenAndCancelGivesUp) {
  std::string scenario = kWindowScenario;
  // The password line goes in just before "reporting = 1", inside the same scenario section.
  scenario.insert(scenario.find("reporting = 1"), "password = s3cret\n");
  dir_.Write("pw.txt", scenario);
  ASSERT_NE(StartServer("WINSRV", LogOptions(), 0, "pw.txt"), 0);
  AddUserSettings(kSelectWinsrv);
  auto dialog = OpenMain();
  user_.SetNextAnswers({MessageAnswer::Yes});
  bool stayedOpen = false;
  WhenModal<ui::CLoginDlg>([&](ui::CLoginDlg& login) {
    login.Password()->setText("wrong");
    login.accept();
    // Captured after accept and before reject. A wrong password must leave the login dialog
    // visible, with focus back on the password field.
    stayedOpen = login.isVisible() && login.focusWidget() == login.Password();
    login.reject();
  });
  // The first attempt is cancelled from the login dialog, so Remove fails after showing message
  // 12.92.
  EXPECT_FALSE(Remove(*dialog, 101, false));
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(ShownCode(user_.Shown(), "12.92"));
  EXPECT_EQ(Log().find("operation=1170"), std::string::npos);

  // The second attempt uses the right password, and the release then reaches the server.
  user_.SetNextAnswers({MessageAnswer::Yes});
  WhenModal<ui::CLoginDlg>([](ui::CLoginDlg& login) {
    login.Password()->setText("s3cret");
    login.accept();
  });
  EXPECT_TRUE(Remove(*dialog, 101, false));
  EXPECT_NE(Log().find("operation=1170 p1=101 "), std::string::npos);
  // The password itself must never appear in the server's log.
  EXPECT_EQ(Log().find("s3cret"), std::string::npos);
}

class ReportDialogTest : public DialogsTest {
 protected:
  std::unique_ptr<ui::CMonitorReportDlg> OpenReport() {
    auto dialog = std::make_unique<ui::CMonitorReportDlg>(manager_.ResourceModule(), nullptr);
    QString error;
    EXPECT_TRUE(dialog->Create(error)) << error.toStdString();
    dialog->show();
    QApplication::processEvents();
    return dialog;
  }
  // Looks up a control by id and casts it to T. The result is nullptr if the control is not of
  // that type.
  template <typename T>
  static T* At(ui::CMonitorReportDlg& d, int id) {
    return qobject_cast<T*>(d.Control(id));
  }
};

TEST_F(ReportDialogTest, EveryFailedCheckKeepsTheDialogOpenWithTheFocusOnItsControl) {
  using C = ui::ReportDlgControls;
  const std::string definition = dir_.str() + "/def.xml";
  // The temporary stream writes and closes the file at the end of the statement, so the definition
  // file exists before any dialog checks it.
  std::ofstream(definition) << "<report/>";
  struct Case {
    const char* number;
    std::function<void(ui::CMonitorReportDlg&)> change;
    int focus;
  } cases[] = {
      {"04.10", [](auto& d) { At<QLineEdit>(d, C::kDefinition)->clear(); }, C::kDefinition},
      {"04.15", [](auto& d) { At<QLineEdit>(d, C::kDefinition)->setText("/no/such.xml"); },
       C::kDefinition},
      {"04.11", [](auto& d) { At<QLineEdit>(d, C::kLastNumber)->setText("366"); }, C::kLastNumber},
      {"04.12",
       [](auto& d) {
         At<QComboBox>(d, C::kLastUnit)->setCurrentIndex(1);
         At<QLineEdit>(d, C::kLastNumber)->setText("0");
       },
       C::kLastNumber},
      {"04.13",
       [](auto& d) {
         At<QCheckBox>(d, C::kReadDirect)->setChecked(true);
         At<QLineEdit>(d, C::kLogFolder)->clear();
       },
       C::kLogFolder},
      {"04.16",
       [](auto& d) {
         At<QCheckBox>(d, C::kReadDirect)->setChecked(true);
         At<QLineEdit>(d, C::kLogFolder)->setText("/no/such/folder");
       },
       C::kLogFolder},
      {"04.18",
       [](auto& d) {
         At<QRadioButton>(d, C::kFromToMode)->setChecked(true);
         At<QDateEdit>(d, C::kToDate)->setDate(At<QDateEdit>(d, C::kFromDate)->date());
         // A span of only 30 seconds between the from and to moments is refused, and focus goes to
         // the from date.
         At<QTimeEdit>(d, C::kToTime)->setTime(At<QTimeEdit>(d, C::kFromTime)->time().addSecs(30));
       },
       C::kFromDate},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh dialog that starts valid, with an existing definition file and last
    // mode, so exactly one change makes it fail.
    auto dialog = OpenReport();
    At<QLineEdit>(*dialog, C::kDefinition)->setText(QString::fromStdString(definition));
    At<QRadioButton>(*dialog, C::kLastMode)->setChecked(true);
    c.change(*dialog);
    dialog->accept();
    // The dialog staying visible after accept is how the test sees that the check failed.
    EXPECT_TRUE(dialog->isVisible()) << c.number;
    EXPECT_TRUE(ShownCode(user_.Shown(), c.number)) << c.number;
    EXPECT_EQ(dialog->focusWidget(), dialog->Control(c.focus)) << c.number;
  }
}

TEST_F(ReportDialogTest, SettingsWrittenOnOkOpenTheSameDialog) {
  using C = ui::ReportDlgControls;
  const std::string definition = dir_.str() + "/def.xml";
  std::ofstream(definition) << "<report/>";
  {
    auto dialog = OpenReport();
    // When no stored value exists, the dialog starts in local time.
    EXPECT_TRUE(At<QRadioButton>(*dialog, C::kLocal)->isChecked()) << "no key: local time";
    At<QLineEdit>(*dialog, C::kDefinition)->setText(QString::fromStdString(definition));
    At<QRadioButton>(*dialog, C::kUtc)->setChecked(true);
    At<QRadioButton>(*dialog, C::kLastMode)->setChecked(true);
    At<QComboBox>(*dialog, C::kLastUnit)->setCurrentIndex(1);
    At<QLineEdit>(*dialog, C::kLastNumber)->setText("12");
    At<QCheckBox>(*dialog, C::kReadDirect)->setChecked(true);
    At<QLineEdit>(*dialog, C::kLogFolder)->setText(QString::fromStdString(dir_.str()));
    At<QDateEdit>(*dialog, C::kFromDate)->setDate(QDate(2026, 2, 3));
    At<QTimeEdit>(*dialog, C::kFromTime)->setTime(QTime(4, 5, 6));
    // Accept with valid values closes the dialog and writes every setting shown.
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
  }
  {
    auto dialog = OpenReport();
    At<QLineEdit>(*dialog, C::kLastNumber)->setText("99");
    dialog->reject();  // cancel writes nothing
  }
  auto again = OpenReport();
  EXPECT_EQ(At<QLineEdit>(*again, C::kDefinition)->text().toStdString(), definition);
  EXPECT_TRUE(At<QRadioButton>(*again, C::kUtc)->isChecked());
  EXPECT_TRUE(At<QRadioButton>(*again, C::kLastMode)->isChecked());
  EXPECT_EQ(At<QComboBox>(*again, C::kLastUnit)->currentIndex(), 1);
  EXPECT_EQ(At<QLineEdit>(*again, C::kLastNumber)->text(), "12");
  EXPECT_TRUE(At<QCheckBox>(*again, C::kReadDirect)->isChecked());
  // With direct reading on, the log folder field is enabled again on reopening.
  EXPECT_TRUE(At<QLineEdit>(*again, C::kLogFolder)->isEnabled());
  EXPECT_EQ(At<QLineEdit>(*again, C::kLogFolder)->text().toStdString(), dir_.str());
  EXPECT_EQ(At<QDateEdit>(*again, C::kFromDate)->date(), QDate(2026, 2, 3));
  EXPECT_EQ(At<QTimeEdit>(*again, C::kFromTime)->time(), QTime(4, 5, 6));
  // In last mode the from date picker is disabled even though its stored value is restored.
  EXPECT_FALSE(At<QDateEdit>(*again, C::kFromDate)->isEnabled()) << "last mode";
}

TEST_F(ReportDialogTest, BadInputIsToldAndTheDialogStaysUsable) {
  using C = ui::ReportDlgControls;
  const std::string notXml = dir_.str() + "/not.xml";
  std::ofstream(notXml) << "this is no XML <";
  const std::string good = dir_.str() + "/good.xml";
  std::ofstream(good) << "<report/>";
  // A stored date before the pickers' first day.
  AddUserSettings(
      "[Software\\TALVO\\ZorTools\\ZorMonitor\\Reporting]\n\"From\"=\"01.01.1700 "
      "00:00:00\"\n\"Time\"=dword:00000001\n");
  auto dialog = OpenReport();
  // Runs pending events so any message raised while opening is counted before the checks.
  QApplication::processEvents();
  ASSERT_FALSE(user_.Shown().empty());
  EXPECT_TRUE(ShownCode(user_.Shown(), "04.14"));
  EXPECT_TRUE(ToQ(user_.Shown().back().text).contains("1700"));
  // The unusable stored date is replaced by today's date.
  EXPECT_EQ(At<QDateEdit>(*dialog, C::kFromDate)->date(), QDate::currentDate());

  const std::size_t shown = user_.Shown().size();
  At<QLineEdit>(*dialog, C::kDefinition)->setText(QString::fromStdString(notXml));
  dialog->accept();
  EXPECT_TRUE(dialog->isVisible());
  // A definition that is not XML adds exactly one message, and the dialog stays open with focus on
  // the definition field.
  EXPECT_EQ(user_.Shown().size(), shown + 1);
  EXPECT_EQ(dialog->focusWidget(), dialog->Control(C::kDefinition));

  At<QLineEdit>(*dialog, C::kDefinition)->setText(QString::fromStdString(good));
  dialog->accept();
  EXPECT_FALSE(dialog->isVisible()) << "usable after the messages";
}

// A report made from the window: its stages show in the dialog while it runs, and Cancel stops it
// in the middle of the server's log, with the stream ended, no report written and the dialog left
// open; left alone, it writes the report. Each line of the log comes late, so the count shows.
TEST_F(ReportDialogTest, ProgressShowsWhileTheReportRunsAndCancelStopsIt) {
  using C = ui::ReportDlgControls;
  std::string scenario = kWindowScenario;
  // Each answer to operation 11702 is delayed by 150 ms, so the progress line changes between
  // answers.
  scenario.insert(scenario.find("reporting = 1"), "delay-operation = 11702\ndelay-ms = 150\n");
  scenario += "\n[report]\nactivity-days = 1\n";
  dir_.Write("activity.txt", scenario);
  ASSERT_NE(StartServer("WINSRV", LogOptions(), 0, "activity.txt"), 0);
  const std::string reports = dir_.str() + "/reports";
  const std::string definition = dir_.str() + "/list.xml";
  // The definition writes its output into the reports folder, which the test then counts.
  std::ofstream(definition) << "<logfile name=\"usage\" extension=\"txt\" path=\"" << reports
                            << "\"><list><username header=\"User\"/><datetime header=\"Time\"/>"
                               "<action header=\"Action\"/></list></logfile>";
  AddUserSettings(kSelectWinsrv);
  auto main = OpenMain();
  ASSERT_EQ(manager_.CurrentServer()->AbortState(), 0);
  auto reportFiles = [&] {
    // Counts the entries in the reports folder, or gives 0 if the folder does not exist yet.
    return fs::exists(reports) ? std::distance(fs::directory_iterator(reports), {}) : 0;
  };
  // The cancelled run comes first. The second run uses the same server and main dialog and must
  // still write a report.
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "left alone");
    QStringList seen;
    bool barShown = false;
    bool stillOpen = false;
    QString after;
    QString writtenTitle;
    QMessageBox::Icon writtenIcon = QMessageBox::NoIcon;
    WhenModal<ui::CMonitorReportDlg>([&](ui::CMonitorReportDlg& dialog) {
      At<QLineEdit>(dialog, C::kDefinition)->setText(QString::fromStdString(definition));
      At<QRadioButton>(dialog, C::kLastMode)->setChecked(true);
      At<QLineEdit>(dialog, C::kLastNumber)->setText("1");
      // Every window event the run lets through: what the progress line says then.
      QTimer watch;
      // A zero-interval timer fires whenever the running report lets events through. It records
      // each new progress text and whether the bar (control 8111) was visible.
      QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* line = At<QLabel>(dialog, 8110);
        if (!dialog.ReportRunning()) return;
        if (seen.isEmpty() || seen.back() != line->text()) seen.push_back(line->text());
        barShown = barShown || dialog.Control(8111)->isVisible();
        // Once two different texts have been seen, control 2 is clicked, so Cancel comes in the
        // middle of reading the log.
        if (cancel && seen.size() > 1)
          QTest::mouseClick(At<QPushButton>(dialog, 2), Qt::LeftButton);
      });
      watch.start(0);
      // The one message that the report is written, with the offer to open it: closed.
      if (!cancel) {
        // Queued before the run so the message that the report was written is caught, its title
        // and icon recorded, and then rejected.
        WhenModal<QMessageBox>([&](QMessageBox& offer) {
          writtenTitle = offer.windowTitle();
          writtenIcon = offer.icon();
          offer.reject();
        });
      }
      // Clicking control 1 runs the report. The click returns only when the run ends, because
      // events are handled inside it.
      QTest::mouseClick(At<QPushButton>(dialog, 1), Qt::LeftButton);
      watch.stop();
      stillOpen = dialog.isVisible();
      after = At<QLabel>(dialog, 8110)->text();
      // A dialog that stays open after a cancel is closed here, so main->OpenReport can return.
      if (stillOpen) dialog.reject();
    });
    const std::size_t shown = user_.Shown().size();
    main->OpenReport();
    ASSERT_FALSE(seen.isEmpty()) << "the run let no event through";
    EXPECT_TRUE(barShown);
    EXPECT_EQ(seen.front().toStdString(), "0 records of the log read");
    if (cancel) {
      EXPECT_TRUE(stillOpen);
      EXPECT_TRUE(after.startsWith("Cancelled")) << after.toStdString();
      EXPECT_EQ(reportFiles(), 0) << "no report and no unfinished file";
      EXPECT_TRUE(seen.back().endsWith("records of the log read")) << seen.join('|').toStdString();
      EXPECT_NE(Log().find("operation=1703 "), std::string::npos) << "the stream was ended";
      // The count moved while the log was read, and the server was asked for hardly more lines
      // than were counted when Cancel came: it is heard between the server's answers.
      const int counted = seen.back().section(' ', 0, 0).toInt();
      EXPECT_GE(counted, 1) << seen.join('|').toStdString();
      const std::string log = Log();
      int asked = 0;
      for (std::size_t at = log.find("operation=11702 p1="); at != std::string::npos;
           at = log.find("operation=11702 p1=", at + 1)) {
        ++asked;
      }
      // With a count of 3, at most 7 requests for operation 11702 may appear in the log.
      EXPECT_LE(asked, counted + 4) << "lines asked for after Cancel";
      EXPECT_EQ(user_.Shown().size(), shown) << "a stopped report tells nothing more";
    } else {
      EXPECT_FALSE(stillOpen);
      EXPECT_EQ(reportFiles(), 1);
      EXPECT_TRUE(writtenTitle.contains("04.22")) << writtenTitle.toStdString();
      EXPECT_EQ(writtenIcon, QMessageBox::Information);
      EXPECT_EQ(user_.Shown().size(), shown) << "no second message";
    }
  }
}

TEST_F(DialogsTest, CredentialsAnsweredInTheDialogReachAServerThatRequiresThem) {
  std::string scenario = kWindowScenario;
  scenario.insert(scenario.find("reporting = 1"),
                  "require-user = EU\\user1\nrequire-password = pa55word\n");
  dir_.Write("cred.txt", scenario);
  ASSERT_NE(StartServer("WINSRV", LogOptions(), 0, "cred.txt"), 0);
  // Real Qt windows answer here instead of the fixture's scripted user, so the credential dialog
  // is the one actually shown.
  ui::QtUserInteraction windows(manager_.ResourceModule());
  manager_.SetUserInteraction(&windows);
  int prompts = 0;
  WhenModal<ui::CCredentialDlg>([&](ui::CCredentialDlg& prompt) {
    ++prompts;
    prompt.User()->setText("EU\\user1");
    prompt.Password()->setText("pa55word");
    // Saving is unchecked, so nothing is stored and the prompt count stays meaningful.
    prompt.Save()->setChecked(false);
    prompt.accept();
  });
  EXPECT_EQ(manager_.ConnectByName(u"WINSRV", nullptr), 0);
  EXPECT_EQ(prompts, 1);
  // The server logs the user with result 0x00000000, and the password must not appear anywhere in
  // the log.
  EXPECT_NE(Log().find("user=EU\\user1 -> 0x00000000"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("pa55word"), std::string::npos);
  // Puts the fixture's scripted interaction back, so later code does not use the Qt windows above.
  manager_.SetUserInteraction(&user_);
}

}  // namespace
}  // namespace zor::test
