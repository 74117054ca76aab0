// Automation dates, the round-trip validity rule, server date-time texts and time zones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "foundation/DateTime.h"

namespace zor {
namespace {

// Values count days from 1899-12-30 midnight, and ToParts must give back the exact parts. Before
// that date the value is negative and the time adds to its size: 1899-12-29 is -1, so 06:00 gives
// -1.25.
TEST(DateTimeTest, ValuesOfKnownDates) {
  struct Case {
    DateTimeParts parts;
    double value;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 0.0},
      {{1900, 1, 1, 0, 0, 0}, 2.0},
      {{1899, 12, 29, 6, 0, 0}, -1.25},
      {{2024, 2, 29, 12, 0, 0}, 45351.5},
      {{1970, 1, 1, 0, 0, 0}, 25569.0},
  };
  for (const auto& c : cases) {
    DateTimeValue v = DateTimeValue::FromParts(c.parts);
    ASSERT_TRUE(v.IsValid());
    EXPECT_DOUBLE_EQ(v.Value(), c.value);
    DateTimeParts back;
    ASSERT_TRUE(v.ToParts(back));
    EXPECT_EQ(back, c.parts);
  }
}

TEST(DateTimeTest, PartsThatDoNotSurviveTheRoundTripAreInvalid) {
  // Each entry has a part out of range, a day past its month's end (2023 is no leap year), or a
  // year outside 1 to 9999. The last second of a year stays valid.
  const DateTimeParts invalid[] = {
      {2024, 4, 31, 0, 0, 0}, {2023, 2, 29, 0, 0, 0}, {2024, 0, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0},
      {2024, 13, 1, 0, 0, 0}, {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}, {2024, 1, 0, 0, 0, 0},
      {10000, 1, 1, 0, 0, 0},
  };
  for (const auto& p : invalid) EXPECT_FALSE(DateTimeValue::FromParts(p).IsValid()) << p.year << "-" << p.month << "-" << p.day;
  EXPECT_TRUE(DateTimeValue::FromParts(2024, 12, 31, 23, 59, 59).IsValid());
}

// A day's midnight moved to a time of that day must be the value the parts give, also before
// 1899-12-30, where the fraction counts the other way, and at both ends of the range.
TEST(DateTimeTest, SameDayAtATimeEqualsTheParts) {
  const struct {
    int year, month, day;
  } days[] = {{100, 1, 1}, {1899, 12, 29}, {1899, 12, 30}, {1900, 1, 1}, {2024, 2, 29},
              {9999, 12, 31}};
  // Hours, minutes and seconds, from midnight to the last second of a day.
  const int times[][3] = {{0, 0, 0}, {0, 0, 1}, {6, 0, 0}, {13, 5, 9}, {23, 59, 59}};
  for (const auto& d : days) {
    const DateTimeValue midnight = DateTimeValue::FromParts(d.year, d.month, d.day);
    ASSERT_TRUE(midnight.IsValid());
    for (const auto& t : times) {
      const DateTimeValue expected =
          DateTimeValue::FromParts(d.year, d.month, d.day, t[0], t[1], t[2]);
      // Must equal the value FromParts builds for the same day and time, including on days with
      // negative values.
      const DateTimeValue got = midnight.OnSameDayAt(t[0], t[1], t[2]);
      // The first day's times after midnight lie below the smallest value.
      EXPECT_EQ(got.IsValid(), expected.IsValid()) << d.year << "-" << d.month << "-" << d.day;
      if (expected.IsValid()) {
        EXPECT_EQ(got.Value(), expected.Value()) << d.year;
      }
    }
    // Each part out of its range gives an invalid value rather than spilling into the next unit.
    EXPECT_FALSE(midnight.OnSameDayAt(24, 0, 0).IsValid());
    EXPECT_FALSE(midnight.OnSameDayAt(0, 60, 0).IsValid());
    EXPECT_FALSE(midnight.OnSameDayAt(0, 0, -1).IsValid());
  }
  // A value that is not at midnight, or an invalid one, gives no time on its day.
  EXPECT_FALSE(DateTimeValue::FromParts(2024, 3, 5, 8).OnSameDayAt(9, 0, 0).IsValid());
  EXPECT_FALSE(DateTimeValue().OnSameDayAt(9, 0, 0).IsValid());
}

TEST(DateTimeTest, UnixSecondsRoundTrip) {
  DateTimeValue v = DateTimeValue::FromUnixSeconds(1717236000);  // 2024-06-01 10:00:00
  DateTimeParts p;
  ASSERT_TRUE(v.ToParts(p));
  EXPECT_EQ(p, (DateTimeParts{2024, 6, 1, 10, 0, 0}));
  // The value goes back to the same seconds since 1970, so FromUnixSeconds is read as UTC.
  EXPECT_EQ(v.ToUnixSeconds(), 1717236000);
}

// Dots separate day, month, year, hour, minute and second. A run of dots counts as one, leading
// zeros are allowed, and missing time parts are midnight. Fewer than three parts, an impossible
// day, or numbers at the int limits give an invalid value.
TEST(DateTimeTest, ServerDateTimeText) {
  struct Case {
    const char16_t* text;
    bool valid;
    DateTimeParts parts;
  } cases[] = {
      {u"1.2.2024.8.30.15", true, {2024, 2, 1, 8, 30, 15}},
      {u"01..02...2024.08.30.15", true, {2024, 2, 1, 8, 30, 15}},
      {u"1.2.2024", true, {2024, 2, 1, 0, 0, 0}},
      {u"31.4.2024.0.0.0", false, {}},
      {u"1.2", false, {}},
      {u"-2147483648.-2147483648.2000.2147483647.0.0", false, {}},
      {u"", false, {}},
  };
  for (const auto& c : cases) {
    DateTimeValue v = ParseServerDateTime(c.text);
    EXPECT_EQ(v.IsValid(), c.valid);
    DateTimeParts p;
    if (c.valid && v.ToParts(p)) {
      EXPECT_EQ(p, c.parts);
    }
  }
  // Formatting writes day first with no leading zeros.
  EXPECT_EQ(FormatServerDateTime(DateTimeValue::FromParts(2024, 2, 1, 8, 30, 15)), u"1.2.2024.8.30.15");
}

// Puts TZ on central European rules, UTC+1 with summer time UTC+2, and restores or removes the old
// TZ afterwards. tzset makes the C library reread it each time.
class TimeZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (had_) old_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (had_) setenv("TZ", old_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  bool had_ = false;
  std::string old_;
};

// Noon UTC is 13:00 locally in January and 14:00 in July, and going back to UTC gives the original
// parts.
TEST_F(TimeZoneTest, UtcAndLocalFollowTheZoneRules) {
  DateTimeValue winter = DateTimeValue::FromParts(2024, 1, 15, 12, 0, 0);
  DateTimeValue summer = DateTimeValue::FromParts(2024, 7, 15, 12, 0, 0);
  DateTimeParts p;
  ASSERT_TRUE(winter.UtcToLocal().ToParts(p));
  EXPECT_EQ(p.hour, 13);
  ASSERT_TRUE(summer.UtcToLocal().ToParts(p));
  EXPECT_EQ(p.hour, 14);
  ASSERT_TRUE(summer.UtcToLocal().LocalToUtc().ToParts(p));
  EXPECT_EQ(p, (DateTimeParts{2024, 7, 15, 12, 0, 0}));
}

}  // namespace
}  // namespace zor
