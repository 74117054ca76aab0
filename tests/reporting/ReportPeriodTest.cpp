/*
 * Checks how CReportPeriod::Compute turns a count of last days and hours, or two explicit date
 * texts, into From/To in local time and UTC, a status and a list of messages. FixedClock pins the
 * instant Compute takes as now, and CentralEuropeanTime sets the zone for the tests that compare
 * local and UTC values. In these tests a nonzero days or hours count selects a last period, zero
 * for both makes Compute read the texts, and a true fifth argument gives From/To as UTC values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "reporting/ReportPeriod.h"

namespace zor {

// Gtest finds this by argument-dependent lookup because it sits in Message's namespace, so failed
// comparisons print each id and its quoted texts.
void PrintTo(const CReportPeriod::Message& m, std::ostream* os) {
  *os << m.id << " {";
  for (const String& t : m.texts) *os << " \"" << ToUtf8(t) << "\"";
  *os << " }";
}

namespace {

// The instant is turned into Unix seconds once, at construction, and the same value is returned on
// every call.
class FixedClock : public Clock {
 public:
  explicit FixedClock(const DateTimeValue& utc) : seconds_(utc.ToUnixSeconds()) {}
  std::int64_t NowUnixSeconds() const override { return seconds_; }

 private:
  std::int64_t seconds_;
};

// Central European time for the test's duration, written as a rule so no zone files are needed.
class CentralEuropeanTime {
 public:
  // Saves the current TZ, then sets a POSIX rule one hour east of UTC with summer time from the
  // last Sunday of March to the last Sunday of October; tzset makes the C library apply it at
  // once.
  CentralEuropeanTime() {
    // The pointer from getenv may not survive the setenv below, so the old value is copied first.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
  }
  // Puts back the saved TZ, or removes TZ if none was set, and calls tzset again so later tests
  // convert with the zone they started with.
  ~CentralEuropeanTime() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

// Omitted time parts are zero, so At(y, mo, d) is midnight of that day.
DateTimeValue At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTimeValue::FromParts(y, mo, d, h, mi, s);
}

using Msg = CReportPeriod::Message;

struct LastPeriodRow {
  const char* name;
  std::int32_t days;
  std::int32_t hours;
  std::int32_t status;
  std::vector<Msg> messages;
};

class LastPeriodTest : public ::testing::TestWithParam<LastPeriodRow> {};

// The explicit texts are garbage or empty, yet every row gives a last period that does not end the
// run.
TEST_P(LastPeriodTest, LimitAndMessages) {
  const LastPeriodRow& row = GetParam();
  FixedClock clock(At(2024, 6, 15, 12, 0, 0));
  CReportPeriod period;
  EXPECT_EQ(period.Compute(row.days, row.hours, u"garbage", u"", true, clock), row.status);
  EXPECT_EQ(period.Status(), row.status);
  EXPECT_EQ(period.Messages(), row.messages);
  EXPECT_TRUE(period.IsLastPeriod());
  EXPECT_FALSE(period.EndsRun());
  EXPECT_TRUE(period.To().IsValid());
}

// 365 days and 8760 hours (365 * 24) both pass; one hour more gives status 411. The message names
// 365 when days is at least one and 8760 otherwise: -2 days and 8809 hours are 8809 - 48 = 8761
// hours, so the hour form is used. -1 day with 8784 hours is 8760 hours and passes.
INSTANTIATE_TEST_SUITE_P(
    ReportPeriod, LastPeriodTest,
    ::testing::Values(
        LastPeriodRow{"a_year_of_days", 365, 0, 0, {}},
        LastPeriodRow{"a_year_of_hours", 0, 8760, 0, {}},
        LastPeriodRow{"a_year_and_an_hour", 365, 1, 411, {{411, {u"1", u"365"}}}},
        LastPeriodRow{"hours_only_too_long", 0, 8761, 411, {{412, {u"1", u"8760"}}}},
        LastPeriodRow{"negative_days_reduce", -1, 8784, 0, {}},
        // 24 * 178956971 wraps round to 8 in 32 bits.
        LastPeriodRow{"days_that_wrap_in_32_bits", 178956971, 0, 411, {{411, {u"1", u"365"}}}},
        LastPeriodRow{
            "days_below_one_use_the_hours_message", -2, 8809, 411, {{412, {u"1", u"8760"}}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Now is 09:30:15 UTC, 10:30:15 local; two hours back is 08:30:15 local, and To stops a minute
// before now at 10:29:15.
TEST(ReportPeriodTest, LastHoursEndAMinuteBeforeNowInLocalTime) {
  CentralEuropeanTime zone;
  // 10:30:15 in Berlin in winter is 09:30:15 UTC.
  FixedClock clock(At(2024, 1, 10, 9, 30, 15));
  CReportPeriod period;
  ASSERT_EQ(period.Compute(0, 2, u"", u"", false, clock), 0);
  EXPECT_EQ(period.From(), At(2024, 1, 10, 8, 30, 15));
  EXPECT_EQ(period.To(), At(2024, 1, 10, 10, 29, 15));
  EXPECT_EQ(period.FromUtc(), At(2024, 1, 10, 7, 30, 15));
  EXPECT_EQ(period.ToUtc(), At(2024, 1, 10, 9, 29, 15));

  // Asked for UTC, the same request gives From as 07:30:15, the UTC value.
  ASSERT_EQ(period.Compute(0, 2, u"", u"", true, clock), 0);
  EXPECT_EQ(period.From(), At(2024, 1, 10, 7, 30, 15));
  EXPECT_EQ(period.ToUtc(), At(2024, 1, 10, 9, 29, 15));
}

TEST(ReportPeriodTest, DaysAndHoursAddUp) {
  FixedClock clock(At(2024, 3, 5, 12, 0, 0));
  CReportPeriod period;
  // Two days and six hours are 54 hours before 12:00 on 5 March, which is 06:00 on 3 March.
  ASSERT_EQ(period.Compute(2, 6, u"", u"", true, clock), 0);
  EXPECT_EQ(period.From(), At(2024, 3, 3, 6, 0, 0));  // over the leap day
  EXPECT_EQ(period.To(), At(2024, 3, 5, 11, 59, 0));
  // Negative days shorten the period, even beyond now.
  ASSERT_EQ(period.Compute(-1, 2, u"", u"", true, clock), 0);
  // -24 + 2 = -22 hours, so From is 22 hours after now, at 10:00 on 6 March.
  EXPECT_EQ(period.From(), At(2024, 3, 6, 10, 0, 0));
}

TEST(ReportPeriodTest, DaysBeyondTheCalendarAreRefused) {
  FixedClock clock(At(2024, 3, 5, 12, 0, 0));
  CReportPeriod period;
  // INT32_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
  EXPECT_EQ(period.Compute(-2147483647 - 1, 1, u"", u"", true, clock), 414);
  ASSERT_EQ(period.Messages().size(), 1u);
  EXPECT_EQ(period.Messages()[0], (Msg{414, {u"-2147483648"}}));
}

struct ExplicitRow {
  const char* name;
  const char16_t* from;
  const char16_t* to;
  std::int32_t status;
  bool endsRun;
  std::vector<Msg> messages;
  DateTimeValue wantFrom;
  DateTimeValue wantTo;
};

class ExplicitPeriodTest : public ::testing::TestWithParam<ExplicitRow> {};

TEST_P(ExplicitPeriodTest, ChecksInOrder) {
  const ExplicitRow& row = GetParam();
  FixedClock clock(At(2024, 6, 15));
  CReportPeriod period;
  EXPECT_EQ(period.Compute(0, 0, row.from, row.to, true, clock), row.status);
  EXPECT_FALSE(period.IsLastPeriod());
  EXPECT_EQ(period.EndsRun(), row.endsRun);
  EXPECT_EQ(period.Messages(), row.messages);
  if (row.status == 0) {
    EXPECT_EQ(period.From(), row.wantFrom);
    EXPECT_EQ(period.To(), row.wantTo);
  }
}

// Single digits, runs of separators and an hour alone (9 gives 09:00) are accepted. Each failing
// text adds its own 414 message, so both_missing has two. EndsRun is true here only where the to
// text itself is no valid date.
INSTANTIATE_TEST_SUITE_P(
    ReportPeriod, ExplicitPeriodTest,
    ::testing::Values(
        ExplicitRow{"dates_only",
                    u"01.02.2024",
                    u"29.02.2024",
                    0,
                    false,
                    {},
                    At(2024, 2, 1),
                    At(2024, 2, 29)},
        ExplicitRow{"with_times",
                    u"1.2.2024 8:30",
                    u"01.02.2024 08:30:00",
                    0,
                    false,
                    {},
                    At(2024, 2, 1, 8, 30),
                    At(2024, 2, 1, 8, 30)},
        ExplicitRow{"runs_of_separators",
                    u"..5..3.2024  08::07",
                    u"5.3.2024 9",
                    0,
                    false,
                    {},
                    At(2024, 3, 5, 8, 7),
                    At(2024, 3, 5, 9)},
        ExplicitRow{"to_before_from",
                    u"02.02.2024",
                    u"01.02.2024 23:59:59",
                    414,
                    false,
                    {{414, {u"01.02.2024 23:59:59"}}},
                    {},
                    {}},
        ExplicitRow{"to_april_31st_ends_the_run",
                    u"01.04.2024",
                    u"31.04.2024",
                    414,
                    true,
                    {{414, {u"31.04.2024"}}},
                    {},
                    {}},
        ExplicitRow{"from_invalid_to_checked_on",
                    u"29.02.2023",
                    u"01.03.2023",
                    414,
                    false,
                    {{414, {u"29.02.2023"}}},
                    {},
                    {}},
        ExplicitRow{"both_missing", u"", u"", 414, true, {{414, {u""}}, {414, {u""}}}, {}, {}},
        ExplicitRow{
            "missing_year", u"01.02", u"01.02.2024", 414, false, {{414, {u"01.02"}}}, {}, {}},
        ExplicitRow{"time_out_of_range",
                    u"01.02.2024 24:00:00",
                    u"02.02.2024",
                    414,
                    false,
                    {{414, {u"01.02.2024 24:00:00"}}},
                    {},
                    {}}),
    [](const auto& p) { return std::string(p.param.name); });

// Each text takes the offset of its own date: 12:00 on 1 March is UTC+1, so 11:00 UTC; 12:00 on 1
// July is UTC+2, so 10:00 UTC.
TEST(ReportPeriodTest, ExplicitLocalTimesAreConvertedForTheirOwnDates) {
  CentralEuropeanTime zone;
  FixedClock clock(At(2024, 6, 15));
  CReportPeriod period;
  ASSERT_EQ(period.Compute(0, 0, u"01.03.2024 12:00:00", u"01.07.2024 12:00:00", false, clock), 0);
  EXPECT_EQ(period.FromUtc(), At(2024, 3, 1, 11, 0, 0));  // winter time
  EXPECT_EQ(period.ToUtc(), At(2024, 7, 1, 10, 0, 0));    // summer time
}

}  // namespace
}  // namespace zor
