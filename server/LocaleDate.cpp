/*
 * Reads the locale's date format to learn the order of day, month and year, and parses a date text
 * of three numbers in a given order. UserDateOrder compares where the format's day, month and year
 * markers first appear. ParseLocaleDate scans three digit runs, assigns them by the order, and
 * widens short years.
 */
#include "server/LocaleDate.h"

#include <langinfo.h>

#include <string_view>

namespace zor {

DateOrder UserDateOrder() {
  // Trace for the format "%m/%d/%y": d is 3, m is 0 and y is 7; y < m fails, m < d holds, so the
  // result is MonthDayYear.
  const std::string_view format = ::nl_langinfo(D_FMT);
  const std::size_t d =
      format.find("%d") != std::string_view::npos ? format.find("%d") : format.find("%e");
  const std::size_t m = format.find("%m");
  const std::size_t y = format.find_first_of("yY") == std::string_view::npos
                            ? std::string_view::npos
                            : format.find_first_of("yY");
  // Year before month is tested first, so "%Y-%m-%d" is year-month-day and never reaches the
  // month-day test.
  if (y != std::string_view::npos && m != std::string_view::npos && y < m) {
    return DateOrder::YearMonthDay;
  }
  if (d != std::string_view::npos && m != std::string_view::npos && m < d) {
    return DateOrder::MonthDayYear;
  }
  return DateOrder::DayMonthYear;
}

DateTimeValue ParseLocaleDate(StringView text, DateOrder order) {
  int numbers[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  std::size_t i = 0;
  for (int n = 0; n < 3; ++n) {
    if (n > 0) {
      // One separator, with blanks around it.
      while (i < text.size() && text[i] == u' ') ++i;
      if (i < text.size() && (text[i] == u'.' || text[i] == u'/' || text[i] == u'-')) ++i;
    }
    while (i < text.size() && text[i] == u' ') ++i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      // More than four digits makes the text no date, which also keeps each number at most 9999.
      if (++digits[n] > 4) return DateTimeValue();
      numbers[n] = numbers[n] * 10 + (text[i] - u'0');
      ++i;
    }
    // A missing number, as in "12.05", makes the text no date.
    if (digits[n] == 0) return DateTimeValue();
  }

  int year = 0, month = 0, day = 0;
  int yearDigits = 0;
  // A four-digit first number overrides the order: "2024/05/06" with DayMonthYear still gives year
  // 2024, month 5, day 6.
  if (digits[0] == 4 || order == DateOrder::YearMonthDay) {
    year = numbers[0], month = numbers[1], day = numbers[2], yearDigits = digits[0];
  } else if (order == DateOrder::MonthDayYear) {
    month = numbers[0], day = numbers[1], year = numbers[2], yearDigits = digits[2];
  } else {
    day = numbers[0], month = numbers[1], year = numbers[2], yearDigits = digits[2];
  }
  // One- or two-digit years are windowed: 29 gives 2029, 30 gives 1930, 5 gives 2005; three digits
  // stay as written.
  if (yearDigits <= 2) year += year < 30 ? 2000 : 1900;
  return DateTimeValue::FromParts(year, month, day);
}

}  // namespace zor
