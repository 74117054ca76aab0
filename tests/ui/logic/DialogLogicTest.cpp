// The dialogs' logic without windows: the removal password hash, the message dialog's buttons,
// the report dialog's opening values, checks and period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/FaultyFileSystem.h"
#include "support/TempDir.h"
#include "ui/logic/MessageDialogLogic.h"
#include "ui/logic/ReportDlgLogic.h"
#include "ui/logic/UserRemoval.h"

namespace zor::test {
namespace {

using namespace zor::ui;

// The hash is 0 for empty text in both string forms, and it is case-sensitive. For ASCII text, the
// UTF-16 form and the 8-bit form give the same value.
TEST(PasswordHashTest, EmptyIsZeroAndCaseMatters) {
  EXPECT_EQ(PasswordHash(std::string_view()), 0u);
  EXPECT_EQ(PasswordHash(StringView(u"")), 0u);
  EXPECT_NE(PasswordHash(StringView(u"A")), PasswordHash(StringView(u"a")));
  // The text form hashes its 8-bit bytes.
  EXPECT_EQ(PasswordHash(StringView(u"secret")), PasswordHash(std::string_view("secret")));
}

// Typed or stored texts that a dialog shows: a long path stays readable in a message, and the
// definition filter names its pattern once.
TEST(DialogTextsTest, LongRunsBreakAndKeepTheirEndsAndTheFilterNamesItsPatternOnce) {
  // The path contains a run of 10000 characters with no break. WrappableMessageText shortens that
  // run with "..." while keeping both of its ends. It also inserts U+200B characters where a line
  // may break.
  const String path = u"/srv/" + String(10000, u'x') + u"/report-end.txt";
  const String shown = WrappableMessageText(u"The report '" + path + u"' was written.");
  String visible;  // without the places to break
  for (char16_t c : shown) {
    if (c != u'\u200B') visible.push_back(c);
  }
  // The 40 pixels of slack allow for the text around the path. Without the break marks, the
  // message stays close to kLongestShownRun.
  EXPECT_LT(visible.size(), kLongestShownRun + 40);
  EXPECT_NE(visible.find(u"'/srv/xxx"), String::npos);
  EXPECT_NE(visible.find(u"...xxx"), String::npos);
  EXPECT_NE(visible.find(u"/report-end.txt' was written."), String::npos);
  std::size_t unbroken = 0;
  std::size_t longest = 0;
  // Counts the characters since the last break mark or space. No stretch may exceed 40, so every
  // line can wrap.
  for (char16_t c : shown) {
    unbroken = (c == u'\u200B' || c == u' ') ? 0 : unbroken + 1;
    longest = std::max(longest, unbroken);
  }
  EXPECT_LE(longest, 40u);
  // Ordinary texts stay as they are.
  EXPECT_EQ(WrappableMessageText(u"The password is wrong."), u"The password is wrong.");

  // DefinitionFileFilter adds "(*.xml)" only when the pattern is missing and trims trailing
  // blanks. An empty name leaves only the pattern.
  EXPECT_EQ(DefinitionFileFilter(u"Report definitions (*.xml)"), u"Report definitions (*.xml)");
  EXPECT_EQ(DefinitionFileFilter(u"Report definitions"), u"Report definitions (*.xml)");
  EXPECT_EQ(DefinitionFileFilter(u"Berichtsdefinitionen (*.xml) "),
            u"Berichtsdefinitionen (*.xml)");
  EXPECT_EQ(DefinitionFileFilter(u""), u"(*.xml)");
}

TEST(MessageDialogPlanTest, ButtonsAndClosing) {
  // Closing the window gives the last answer of the set: No for yes/no, Ok for ok, Cancel for
  // ok/cancel. The third button is shown only for yes/no/cancel.
  const MessageDialogPlan yesNo = PlanMessageDialog(kSetYesNo);
  EXPECT_EQ(yesNo.closeAnswer, kAnswerNo);
  EXPECT_EQ(yesNo.a.textId, kYesText);
  EXPECT_EQ(yesNo.b.answer, kAnswerNo);
  EXPECT_FALSE(yesNo.c.shown);
  const MessageDialogPlan ok = PlanMessageDialog(kSetOk);
  EXPECT_EQ(ok.closeAnswer, kAnswerOk);
  EXPECT_FALSE(ok.b.shown);
  EXPECT_EQ(PlanMessageDialog(kSetOkCancel).closeAnswer, kAnswerCancel);
  EXPECT_EQ(PlanMessageDialog(kSetOkCancel).a.textId, kOkOfSet4Text);
  EXPECT_TRUE(PlanMessageDialog(kSetYesNoCancel).c.shown);
  EXPECT_EQ(MessageIconOfKind(3), 0);
}

// The stored text has the form "number;unit". In the cases, 400 days falls back to 1 day and the
// unknown unit 7 falls back to days. The unreadable number "x" becomes 1 but keeps the hours unit,
// and an empty text gives 1 day.
TEST(ReportDlgOpeningTest, LastAndTimeZone) {
  struct Case {
    const char16_t* last;
    const char16_t* number;
    int unit;
  } cases[] = {{u"400;0", u"1", kUnitDays}, {u"12;1", u"12", kUnitHours},
               {u"5;7", u"5", kUnitDays},   {u"8760;1", u"8760", kUnitHours},
               {u"x;1", u"1", kUnitHours},  {u"", u"1", kUnitDays}};
  for (const Case& c : cases) {
    ReportDialogSettings stored;
    stored.keyFound = true;
    stored.last = c.last;
    const ReportDlgValues v = OpeningValues(stored, u"/srv");
    EXPECT_EQ(v.lastNumber, String(c.number)) << ToUtf8(c.last);
    EXPECT_EQ(v.lastUnit, c.unit) << ToUtf8(c.last);
  }
  // When no settings key is found, the dialog opens in local time and uses the folder passed in as
  // the log folder.
  ReportDialogSettings none;
  EXPECT_FALSE(OpeningValues(none, u"/srv").utc);  // no key: local time
  EXPECT_EQ(OpeningValues(none, u"/srv").logFolder, u"/srv");
}

// SetUp writes a real definition file. Good() returns values that pass every check: last mode with
// the number 1, and a from-to span of one minute.
class ReportDlgCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    definition_ = dir_.path() / "def.xml";
    std::ofstream(definition_) << "<x/>";
  }
  ReportDlgValues Good() const {
    ReportDlgValues v;
    v.definitionFile = FromUtf8(definition_.string());
    v.lastMode = true;
    v.lastNumber = u"1";
    v.from = DateTimeValue::FromParts(2026, 3, 1, 10, 0, 0);
    v.to = DateTimeValue::FromParts(2026, 3, 1, 10, 1, 0);
    return v;
  }
  TempDir dir_;
  std::filesystem::path definition_;
};

// Each case breaks exactly one value of Good() and expects an error code and the control that gets
// focus. For example, 366 days and the non-number "1x" both give 411, 0 hours gives 412, and a
// 30-second from-to span gives 418 on the from date.
TEST_F(ReportDlgCheckTest, EveryCheckInItsOrder) {
  using C = ReportDlgControls;
  struct Case {
    const char* name;
    void (*change)(ReportDlgValues&);
    std::int32_t code;
    int focus;
  } cases[] = {
      {"no definition", [](ReportDlgValues& v) { v.definitionFile.clear(); }, 410, C::kDefinition},
      {"missing definition", [](ReportDlgValues& v) { v.definitionFile += u".gone"; }, 415,
       C::kDefinition},
      {"366 days", [](ReportDlgValues& v) { v.lastNumber = u"366"; }, 411, C::kLastNumber},
      {"0 hours",
       [](ReportDlgValues& v) {
         v.lastNumber = u"0";
         v.lastUnit = kUnitHours;
       },
       412, C::kLastNumber},
      {"not a number", [](ReportDlgValues& v) { v.lastNumber = u"1x"; }, 411, C::kLastNumber},
      {"no folder",
       [](ReportDlgValues& v) {
         v.readDirect = true;
         v.logFolder.clear();
       },
       413, C::kLogFolder},
      {"missing folder",
       [](ReportDlgValues& v) {
         v.readDirect = true;
         v.logFolder = u"/nonexistent/folder";
       },
       416, C::kLogFolder},
      {"30 seconds",
       [](ReportDlgValues& v) {
         v.lastMode = false;
         v.to = DateTimeValue::FromParts(2026, 3, 1, 10, 0, 30);
       },
       418, C::kFromDate},
  };
  for (const Case& c : cases) {
    ReportDlgValues v = Good();
    c.change(v);
    const auto failure = CheckReportValues(v);
    ASSERT_TRUE(failure.has_value()) << c.name;
    EXPECT_EQ(failure->code, c.code) << c.name;
    EXPECT_EQ(failure->focus, c.focus) << c.name;
  }
  // These are the accepted limits: a one-minute span in from-to mode, 8760 hours and 365 days. The
  // case above shows that 366 days fails.
  ReportDlgValues accepted = Good();
  EXPECT_FALSE(CheckReportValues(accepted));  // from-to of one minute in last mode is not tested
  accepted.lastMode = false;
  EXPECT_FALSE(CheckReportValues(accepted));
  accepted.lastNumber = u"8760";
  accepted.lastUnit = kUnitHours;
  EXPECT_FALSE(CheckReportValues(accepted));
  accepted.lastNumber = u"365";
  accepted.lastUnit = kUnitDays;
  EXPECT_FALSE(CheckReportValues(accepted));
}

TEST_F(ReportDlgCheckTest, AFolderThatCannotBeReadIsToldWithItsError) {
  // The faulty file system wraps the host file system and is installed as the system one. The loop
  // moves the failing call forward, from call 1 up to call 4, until a check reports a failure that
  // carries an OS error.
  platform::FaultyFileSystem faulty(platform::HostFileSystem());
  platform::SetSystemFileSystem(&faulty);
  ReportDlgValues v = Good();
  v.readDirect = true;
  v.logFolder = FromUtf8(dir_.path().string());
  faulty.FailFromCall(1, EACCES);
  // Only the folder's listing fails: the definition and the folder are there.
  std::optional<ReportDlgFailure> failure;
  for (int call = 1; call <= 4 && !(failure && failure->error != 0); ++call) {
    faulty.ClearFailures();
    faulty.FailNthCall(call, EACCES);
    failure = CheckReportValues(v);
  }
  // The host file system is put back before the assertions. An ASSERT failure returns from the
  // test, and the faulty file system would otherwise remain installed.
  platform::SetSystemFileSystem(nullptr);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code, 416);
  EXPECT_EQ(failure->error, EACCES);
  EXPECT_EQ(failure->focus, ReportDlgControls::kLogFolder);
  // With the host file system back, the same values pass.
  EXPECT_FALSE(CheckReportValues(v)) << "readable again";
}

// Returns the fixed instant it was built with, so PeriodOf does not depend on when the test runs.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::int64_t now) : now_(now) {}
  std::int64_t NowUnixSeconds() const override { return now_; }

 private:
  std::int64_t now_;
};

// Sets TZ and calls tzset so that local-time conversion follows the zone. The destructor sets UTC
// back, which is the zone that the other tests expect.
class ScopedTz {
 public:
  explicit ScopedTz(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTz() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

// At 01:30 UTC the Berlin clock shows 03:30 CEST. The last 3 hours run from 22:30 UTC to 01:29
// UTC, which is 23:30 CET to 03:29 CEST locally. That covers four hours on the wall clock but
// three real hours, ending one minute before now.
TEST(ReportDlgPeriodTest, LastHoursAcrossDaylightSavingAreRealHours) {
  const ScopedTz zone("Europe/Berlin");
  // 2026-03-29 03:30 CEST = 01:30 UTC; clocks went from 02:00 CET to 03:00 CEST at 01:00 UTC.
  const std::int64_t now = DateTimeValue::FromParts(2026, 3, 29, 1, 30, 0).ToUnixSeconds();
  const FixedClock clock(now);
  ReportDlgValues v;
  v.lastMode = true;
  v.lastNumber = u"3";
  v.lastUnit = kUnitHours;
  v.utc = false;
  const ReportPeriodUtc period = PeriodOf(v, clock);
  EXPECT_EQ(period.from, DateTimeValue::FromParts(2026, 3, 28, 22, 30, 0));
  EXPECT_EQ(period.to, DateTimeValue::FromParts(2026, 3, 29, 1, 29, 0));

  // From-to in local time: each end by the rules of its own date.
  v.lastMode = false;
  v.from = DateTimeValue::FromParts(2026, 3, 29, 1, 0, 0);  // CET
  v.to = DateTimeValue::FromParts(2026, 3, 29, 4, 0, 0);    // CEST
  // 01:00 local is still CET, which is UTC+1, so it maps to 00:00 UTC. 04:00 local is CEST, which
  // is UTC+2, so it maps to 02:00 UTC.
  const ReportPeriodUtc fromTo = PeriodOf(v, clock);
  EXPECT_EQ(fromTo.from, DateTimeValue::FromParts(2026, 3, 29, 0, 0, 0));
  EXPECT_EQ(fromTo.to, DateTimeValue::FromParts(2026, 3, 29, 2, 0, 0));
}

// In July, 12:00 UTC is 14:00 CEST. The last 2 hours run from 12:00 to 13:59 local, ending at the
// minute before the current one.
TEST(ReportDlgPeriodTest, LastModeAtTwoPmLocal) {
  const ScopedTz zone("Europe/Berlin");
  const std::int64_t now = DateTimeValue::FromParts(2026, 7, 1, 12, 0, 0).ToUnixSeconds();
  ReportDlgValues v;
  v.lastMode = true;
  v.lastNumber = u"2";
  v.lastUnit = kUnitHours;
  const ReportPeriodUtc period = PeriodOf(v, FixedClock(now));
  EXPECT_EQ(period.from.UtcToLocal(), DateTimeValue::FromParts(2026, 7, 1, 12, 0, 0));
  EXPECT_EQ(period.to.UtcToLocal(), DateTimeValue::FromParts(2026, 7, 1, 13, 59, 0));
}

}  // namespace
}  // namespace zor::test
