/*
 * Checks that ParseLocaleDate reads a date in the given day-month order. The rows also cover a
 * year-first text, a two-digit year, a trailing time, and texts that should give an invalid date.
 */
#include <gtest/gtest.h>

#include "server/LocaleDate.h"

namespace zor {
namespace {

TEST(LocaleDateTest, ReadsTheLocalesOrder) {
  struct Row {
    const char16_t* text;
    DateOrder order;
    int year, month, day;  // year 0: invalid
  };
  const Row rows[] = {
      {u"05.03.2024", DateOrder::DayMonthYear, 2024, 3, 5},
      {u"03/05/2024 10:00:00", DateOrder::MonthDayYear, 2024, 3, 5},
      {u"2024-03-05", DateOrder::DayMonthYear, 2024, 3, 5},
      {u"5.3.24", DateOrder::DayMonthYear, 2024, 3, 5},
      {u"31.04.2024", DateOrder::DayMonthYear, 0, 0, 0},
      {u"05.03", DateOrder::DayMonthYear, 0, 0, 0},
      {u"", DateOrder::DayMonthYear, 0, 0, 0},
      {u"123456.1.1", DateOrder::DayMonthYear, 0, 0, 0},
  };
  // "2024-03-05" is expected as March 5 even under DayMonthYear. 31 April, a missing year and a
  // six-digit field are each expected to be invalid.
  for (const Row& row : rows) {
    const DateTimeValue date = ParseLocaleDate(row.text, row.order);
    if (row.year == 0) {
      EXPECT_FALSE(date.IsValid()) << ToUtf8(row.text);
    } else {
      EXPECT_EQ(date, DateTimeValue::FromParts(row.year, row.month, row.day)) << ToUtf8(row.text);
    }
  }
}

}  // namespace
}  // namespace zor
