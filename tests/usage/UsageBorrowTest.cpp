// Borrows end at their RETURN or at their expiry time, and a server that starts again repeats the
// borrows it still knows: hand-made logs whose ledger can be worked out on paper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"
#include "usage/UsageAnalyzer.h"

namespace zor::usage {
namespace {

std::int64_t At(int day, int hour, int minute = 0, int second = 0) {
  return DateTimeValue::FromParts(2024, 3, day, hour, minute, second).ToUnixSeconds();
}

// A line of March 2024: "time" on day 1, action, the systems and the date group.
std::string Line(const std::string& time, const std::string& user, int action,
                 const std::string& systems, const std::string& group) {
  static int id = 0;
  if (action >= 100) {
    return "#" + std::to_string(++id) + "\t1.3.2024\t" + time + "\tSYSTEM\t\tSRV\t0\tH0\t" +
           std::to_string(action) + "\t0\t0\t\t\t\t0";
  }
  return "#" + std::to_string(++id) + "\t1.3.2024\t" + time + "\t" + user + "\tCORP\tPC-" + user +
         "\t7\tH1\t" + std::to_string(action) + "\t0\t0\tEng\t" + systems + "\t\t" + group;
}

UsageFigures Analyse(const std::vector<std::string>& lines, std::int64_t from, std::int64_t end) {
  CUsageAnalyzer analyzer(from, end, true);
  CReportRecord record;
  for (const std::string& line : lines) {
    EXPECT_TRUE(record.ParseLine(FromUtf8(line)));
    analyzer.Add(record, 1);
  }
  return analyzer.Finish([](bool, std::int32_t n) { return "S" + std::to_string(n); });
}

const UsageSeries& Item(const UsageFigures& f, int number) {
  for (const UsageSeries& s : f.series) {
    if (s.number == number) return s;
  }
  static const UsageSeries none;
  ADD_FAILURE() << "no item " << number;
  return none;
}

// The borrowed count of the chart step that holds t.
std::int32_t BorrowedAt(const UsageFigures& f, const UsageSeries& s, std::int64_t t) {
  return s.buckets.at(static_cast<std::size_t>((t - f.head.from) / f.bucketSeconds)).borrowed;
}

// anna borrows until 12:00 and never returns: the server takes the license back then. ben's
// borrow runs past the period's end, carl's has no expiry time, dora returns hers in the very
// second it expires. At the end only ben's and carl's are open, and the ledger says the same.
TEST(UsageBorrow, ABorrowWithoutReturnEndsAtItsExpiryTime) {
  const UsageFigures f = Analyse(
      {Line("10:00:00", "anna", 30, "1001/5/0/3/1/0/0", "1/1.3.2024.10.0.0/0/1.3.2024.12.0.0"),
       Line("10:30:00", "ben", 30, "1001/5/0/3/2/0/0", "1/1.3.2024.10.30.0/0/8.3.2024.10.30.0"),
       Line("11:00:00", "carl", 30, "1002/5/0/3/1/0/0", "1/1.3.2024.11.0.0/0/0"),
       Line("11:10:00", "dora", 30, "1002/5/0/3/2/0/0", "1/1.3.2024.11.10.0/0/1.3.2024.13.0.0"),
       Line("12:30:00", "ben", 20, "1003/5/1/3/0/0/0", "2/1.3.2024.12.30.0/0/0"),
       Line("13:00:00", "dora", 41, "1002/5/0/3/1/0/0",
            "1/1.3.2024.11.10.0/1.3.2024.13.0.0/1.3.2024.13.0.0")},
      At(1, 9), At(1, 15));
  const UsageSeries& s1001 = Item(f, 1001);
  const UsageSeries& s1002 = Item(f, 1002);
  // Open until its time, then expired: two borrowed from 10:30, one from 12:00.
  EXPECT_EQ(BorrowedAt(f, s1001, At(1, 11, 59)), 2);
  EXPECT_EQ(BorrowedAt(f, s1001, At(1, 12, 1)), 1);
  EXPECT_EQ(BorrowedAt(f, s1001, At(1, 14, 59)), 1);
  EXPECT_EQ(s1001.borrows, 2u);
  EXPECT_EQ(s1001.borrowsExpired, 1u);
  // dora's RETURN in the second of her expiry closes her borrow: no expiry, no unpaired return.
  EXPECT_EQ(s1002.borrowsExpired, 0u);
  EXPECT_EQ(f.head.returnWithoutBorrow, 0u);
  EXPECT_EQ(BorrowedAt(f, s1002, At(1, 12, 59)), 2);
  EXPECT_EQ(BorrowedAt(f, s1002, At(1, 13, 1)), 1);

  ASSERT_EQ(f.openBorrows.size(), 2u);
  EXPECT_EQ(f.openBorrows[0].user, "ben");
  EXPECT_EQ(f.openBorrows[0].until, At(8, 10, 30));
  EXPECT_EQ(f.openBorrows[1].user, "carl");
  EXPECT_EQ(f.openBorrows[1].until, -1);
  // The ledger's last step and the list of open borrows agree, item by item.
  for (const UsageSeries& s : f.series) {
    if (s.buckets.empty()) continue;
    std::int32_t listed = 0;
    for (const UsageOpenBorrow& b : f.openBorrows) listed += b.item == s.name ? 1 : 0;
    EXPECT_EQ(s.buckets.back().borrowed, listed) << s.name;
  }
}

// A borrow that expires while a server is down and is not repeated after the start stays
// expired; one expired before the period's end is no longer open at it.
TEST(UsageBorrow, ExpiredBorrowsAreNotOpenAtTheEndOfAPeriod) {
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) {
    const std::string user = "u" + std::to_string(i);
    lines.push_back(Line("10:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i), user, 30,
                         "1001/60/0/60/" + std::to_string(i + 1) + "/0/0",
                         "1/1.3.2024.10.0.0/0/1.3.2024.11.0.0"));
  }
  const UsageFigures f = Analyse(lines, At(1, 9), At(2, 0));
  const UsageSeries& s = Item(f, 1001);
  EXPECT_EQ(s.borrowPeak, 50);
  EXPECT_EQ(s.borrowsExpired, 50u);
  EXPECT_TRUE(f.openBorrows.empty());
  EXPECT_EQ(BorrowedAt(f, s, At(1, 10, 59)), 50);
  EXPECT_EQ(BorrowedAt(f, s, At(1, 11, 1)), 0);
}

// After a start the server logs the borrows it still knows again, each with its own borrow time:
// a BORROW of the same user, domain, computer and log source in the same minute as an open
// borrow is such a repeat, whichever item it names, as the report engine counts it.
TEST(UsageBorrow, ARepeatAfterAStartIsKnownByItsHolderAndMinuteWhateverTheItem) {
  const UsageFigures f = Analyse(
      {Line("08:00:00", "anna", 20, "1009/5/1/3/0/0/0", "2/1.3.2024.8.0.0/0/0"),
       Line("09:00:00", "", 100, "", ""),
       Line("10:00:00", "eve", 30, "1005/5/0/3/1/0/0", "1/1.3.2024.10.0.0/0/8.3.2024.10.0.0"),
       Line("10:00:20", "eve", 30, "1006/5/0/3/1/0/0", "1/1.3.2024.10.0.20/0/8.3.2024.10.0.20"),
       Line("10:05:00", "eve", 30, "1006/5/0/3/1/0/0", "1/1.3.2024.10.5.0/0/8.3.2024.10.5.0")},
      At(1, 0), At(2, 0));
  EXPECT_EQ(f.head.duplicateBorrows, 1u);
  EXPECT_EQ(Item(f, 1005).borrows, 1u);
  EXPECT_EQ(Item(f, 1006).borrows, 1u);  // the one of 10:05, a minute apart
  EXPECT_EQ(f.openBorrows.size(), 2u);
}

}  // namespace
}  // namespace zor::usage
