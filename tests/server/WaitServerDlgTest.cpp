/*
 * Drives CWaitServerDlg by hand without a real timer. Open fills the %1 templates and starts the
 * countdown from 15, and each Tick lowers it. The dialog ends with kTryNow when the count runs out
 * or on OK, and with kGiveUp on Cancel, which also stops the timer.
 */
#include <gtest/gtest.h>

#include "server/WaitServerDlg.h"

namespace zor {
namespace {

TEST(WaitServerDlgTest, LeftAloneItTriesAgainAfter15Ticks) {
  CWaitServerDlg dlg(u"srv01");
  dlg.Open(u"Waiting for %1", u"Next try in %1 s");
  EXPECT_EQ(dlg.Title(), u"Waiting for srv01");
  EXPECT_EQ(dlg.CountdownText(), u"Next try in 15 s");
  EXPECT_TRUE(dlg.TimerRunning());
  // Ticks 1 to 14 return false; only the 15th reports that the wait ended.
  for (int i = 1; i < 15; ++i) {
    EXPECT_FALSE(dlg.Tick()) << i;
  }
  EXPECT_EQ(dlg.CountdownText(), u"Next try in 1 s");
  EXPECT_TRUE(dlg.Tick());
  EXPECT_EQ(dlg.Result(), CWaitServerDlg::kTryNow);
  EXPECT_FALSE(dlg.TimerRunning());
}

TEST(WaitServerDlgTest, OkTriesNowAndCancelGivesUp) {
  CWaitServerDlg ok(u"s");
  ok.Open(u"", u"");
  // One tick first shows that OK ends the wait in the middle of the countdown.
  ok.Tick();
  ok.OnOk();
  EXPECT_EQ(ok.Result(), CWaitServerDlg::kTryNow);

  CWaitServerDlg cancel(u"s");
  cancel.Open(u"", u"");
  cancel.OnCancel();
  EXPECT_EQ(cancel.Result(), CWaitServerDlg::kGiveUp);
  EXPECT_FALSE(cancel.TimerRunning());
  EXPECT_FALSE(cancel.Tick());  // a stopped timer changes nothing
  EXPECT_EQ(cancel.Result(), CWaitServerDlg::kGiveUp);
}

}  // namespace
}  // namespace zor
