// Events kept compact must come back whole: texts from the pool, numbers and item lists from
// the packed tail, also next to a dropped repeat whose storage the next event takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "FakeReporting.h"
#include "foundation/DateTime.h"
#include "reporting/ReportEventList.h"
#include "reporting/ReportTextPool.h"

namespace zor::test {
namespace {

// The empty text has its own fixed id, and 50000 names made distinct by a unit 0x100 + i must each
// keep one id and come back exactly.
TEST(ReportTextPoolTest, KeepsEachTextOnceAcrossManyNamesAndAClear) {
  CReportTextPool pool;
  EXPECT_EQ(pool.Intern(u""), CReportTextPool::kEmpty);
  std::vector<String> names;
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 50000; ++i) {
    // Texts of every length, some longer than a storage block.
    String name = u"user" + String(static_cast<std::size_t>(i % 37), u'x');
    name += static_cast<char16_t>(u'A' + i % 26);
    name += String(1, static_cast<char16_t>(0x100 + i));
    // Every ten-thousandth name grows by 40000 units.
    if (i % 10000 == 0) name += String(40000, u'z');
    names.push_back(name);
    ids.push_back(pool.Intern(name));
  }
  // One entry per name plus the one for the empty text.
  EXPECT_EQ(pool.size(), names.size() + 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(pool.Intern(names[i]), ids[i]) << i;
    ASSERT_EQ(pool.Text(ids[i]), names[i]) << i;
  }
  // After Clear only the empty text is left, and the next new text gets id 1.
  pool.Clear();
  EXPECT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool.Text(pool.Intern(names[7])), names[7]);
  EXPECT_EQ(pool.Intern(names[7]), 1u);
}

// Compares every field, item lists included, so that nothing is lost when an event is stored and
// read back.
void ExpectSame(const CReportUser& a, const CReportUser& b) {
  EXPECT_EQ(a.eventId, b.eventId);
  EXPECT_EQ(a.userId, b.userId);
  EXPECT_EQ(a.timestamp, b.timestamp);
  EXPECT_EQ(a.action, b.action);
  EXPECT_EQ(a.logSource, b.logSource);
  EXPECT_EQ(a.user, b.user);
  EXPECT_EQ(a.domain, b.domain);
  EXPECT_EQ(a.computer, b.computer);
  EXPECT_EQ(a.hostId, b.hostId);
  EXPECT_EQ(a.statusCode, b.statusCode);
  EXPECT_EQ(a.failedSystem, b.failedSystem);
  EXPECT_EQ(a.failedModule, b.failedModule);
  EXPECT_EQ(a.messageCode, b.messageCode);
  EXPECT_EQ(a.actor, b.actor);
  EXPECT_EQ(a.singleLog, b.singleLog);
  EXPECT_EQ(a.pool, b.pool);
  EXPECT_EQ(a.date1, b.date1);
  EXPECT_EQ(a.date2, b.date2);
  EXPECT_EQ(a.date3, b.date3);
  EXPECT_EQ(a.bundle, b.bundle);
  EXPECT_EQ(a.systems, b.systems);
  EXPECT_EQ(a.modules, b.modules);
}

TEST(ReportEventListTest, EventsComeBackWholeBesideDroppedRepeats) {
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
  // Values from zero through small and middling ones up to both int32 limits.
  const std::int32_t numbers[] = {0, 1, -1, 63, -64, 127, 128, 1007, 300000, kLow, kHigh};
  const char16_t* names[] = {u"anna", u"", u"M\u00fcller", u"a.very.long.user.name.of.a.domain"};
  std::mt19937 random(7);
  auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  auto number = [&] { return numbers[pick(11)]; };
  const DateTimeValue base = At(2024, 3, 5, 8, 0, 0);
  auto date = [&]() {
    return pick(3) == 0 ? DateTimeValue()
                        : DateTimeValue::FromUnixSeconds(base.ToUnixSeconds() + pick(100000));
  };

  for (const bool sortByOrigin : {false, true}) {
    CReportEventList list;
    std::map<std::int32_t, CReportUser> kept;
    for (int i = 0; i < 3000; ++i) {
      CReportUser event;
      event.eventId = i;
      event.userId = number();
      event.timestamp = pick(20) == 0 ? DateTimeValue() : date();
      // Borrows in few minutes, so that many are repeats and dropped once a start was seen.
      event.action = pick(2) == 0 ? 30 : number();
      if (event.action == 30) {
        // Borrows share one timestamp and have a date1 in one of three minutes, so many repeat
        // earlier ones.
        event.timestamp = base;
        event.date1 = DateTimeValue::FromUnixSeconds(base.ToUnixSeconds() + 60 * pick(3));
      } else {
        event.date1 = date();
      }
      event.logSource = 1 + pick(2);
      event.user = names[pick(4)];
      event.domain = names[pick(4)];
      event.computer = names[pick(4)];
      event.hostId = names[pick(4)];
      event.statusCode = number();
      event.failedSystem = number();
      event.failedModule = number();
      event.messageCode = number();
      event.actor = names[pick(4)];
      event.singleLog = number();
      event.pool = pick(2) == 0;
      event.date2 = date();
      event.date3 = date();
      event.bundle = names[pick(4)];
      // Item lists from none to many.
      const int items = pick(4) == 0 ? pick(200) : pick(4);
      for (int k = 0; k < items; ++k) {
        (pick(2) == 0 ? event.systems : event.modules)
            .push_back({number(), number(), number(), number(), number(), number(), number()});
      }
      // Copied before the move, since the event is compared after Insert has taken it.
      const CReportUser copy = event;
      // Starts count only after the first eleven events; Insert reports whether it kept the event,
      // and only kept events are remembered.
      if (list.Insert(std::move(event), sortByOrigin, i > 10)) kept.emplace(copy.eventId, copy);
    }
    ASSERT_LT(kept.size(), 3000u);  // some repeats were dropped
    ASSERT_EQ(list.size(), kept.size());
    // Every listed event must match the copy made before it was inserted.
    for (const CReportUser& event : list) {
      SCOPED_TRACE(event.eventId);
      ExpectSame(event, kept.at(event.eventId));
    }
  }
}

}  // namespace
}  // namespace zor::test
