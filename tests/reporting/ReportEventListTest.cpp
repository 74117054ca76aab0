// The order of collected events and the repeat borrows, against the worked cases and against a
// plain walk over the list on random records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "FakeReporting.h"
#include "foundation/DateTime.h"
#include "reporting/ReportEventList.h"

namespace zor::test {
namespace {

// One input event for Collect: the minute becomes the hour and minute of the record's time (minute
// 75 gives 9:15), and a source left out is 1, so cases that ignore log sources all share one.
struct Arrival {
  int id;
  const char16_t* user;
  int action;
  int minute;  // minutes after 08:00
  int source = 1;
};

// The computer is always "pc" and the domain is left unset, so two records count as the same user
// exactly when their user texts match.
CReportRecord MakeRecord(const Arrival& a) {
  CReportRecord record;
  record.eventId = a.id;
  record.user = a.user;
  record.computer = u"pc";
  record.action = a.action;
  record.timestamp = At(2024, 3, 5, 8 + a.minute / 60, a.minute % 60, 0);
  return record;
}

// Feeds the arrivals to a fresh engine in the given order and returns the event ids in list order;
// a record that AddRecord refuses simply has no id in the result.
std::vector<int> Collect(const std::vector<Arrival>& arrivals, bool sortByOrigin) {
  FakeReporting engine;
  engine.SetSortByOrigin(sortByOrigin);
  for (const Arrival& a : arrivals) engine.AddRecord(MakeRecord(a), a.source);
  std::vector<int> ids;
  for (const CReportUser& event : engine.Events()) ids.push_back(event.eventId);
  return ids;
}

// Action codes as the plain walk below reads them: 30 is the only action checked for repeats, and
// 100 (like 101) marks a start.
constexpr int kIn = 10;
constexpr int kOut = 20;
constexpr int kBorrow = 30;
constexpr int kStart = 100;

TEST(ReportEventListTest, GroupsEventsByUser) {
  // A1 stays first, later other events go right behind it (later before earlier).
  EXPECT_EQ(
      Collect({{1, u"A", kIn, 1}, {2, u"B", kIn, 2}, {3, u"A", kOut, 3}, {4, u"A", kIn, 4}}, false),
      (std::vector<int>{1, 4, 3, 2}));
  // Later borrows go to the end of the user's block.
  EXPECT_EQ(Collect({{1, u"A", kBorrow, 1}, {2, u"A", kIn, 2}, {3, u"A", kBorrow, 3}}, false),
            (std::vector<int>{1, 2, 3}));
  // Trace: 1 goes in; B2 follows it; borrow A3 goes after the last A event, 1, giving 1,3,2; A4 is
  // no borrow and goes right behind the first A, giving 1,4,3,2; borrow B5 goes after B's last
  // event, 2.
  EXPECT_EQ(Collect({{1, u"A", kBorrow, 1},
                     {2, u"B", kIn, 2},
                     {3, u"A", kBorrow, 3},
                     {4, u"A", kIn, 4},
                     {5, u"B", kBorrow, 5}},
                    false),
            (std::vector<int>{1, 4, 3, 2, 5}));
}

// Sorted by origin, every kept event is appended, so users are not grouped.
TEST(ReportEventListTest, SortByOriginKeepsArrivalOrder) {
  EXPECT_EQ(
      Collect({{1, u"A", kIn, 1}, {2, u"B", kIn, 2}, {3, u"A", kOut, 3}, {4, u"A", kIn, 4}}, true),
      (std::vector<int>{1, 2, 3, 4}));
}

TEST(ReportEventListTest, RepeatedBorrowsAreDroppedOnlyAfterAStartWasSeen) {
  for (const bool sortByOrigin : {false, true}) {
    // Labels each failure with the flag, since both orders must drop the same repeat.
    SCOPED_TRACE(sortByOrigin);
    // Before any start: kept.
    EXPECT_EQ(Collect({{1, u"A", kBorrow, 1}, {2, u"A", kBorrow, 1}}, sortByOrigin),
              (std::vector<int>{1, 2}));
    // A start as the very first event does not count.
    EXPECT_EQ(
        Collect({{1, u"A", kStart, 0}, {2, u"A", kBorrow, 1}, {3, u"A", kBorrow, 1}}, sortByOrigin)
            .size(),
        3u);
    // After a start while the list held events: the repeat in the same minute goes; another
    // minute, another user or another action stays.
    const std::vector<int> ids = Collect({{1, u"A", kBorrow, 1},
                                          {2, u"S", kStart, 1},
                                          {3, u"A", kBorrow, 1},
                                          {4, u"A", kBorrow, 3},
                                          {5, u"B", kBorrow, 1},
                                          {6, u"A", kIn, 3}},
                                         sortByOrigin);
    // Trace: start S2 comes while event 1 is listed, so starts count from there; borrow A3 repeats
    // A1 in minute 1 from the same source and goes; A4 (minute 3), B5 (other user) and A6 (not a
    // borrow) stay.
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 3), 0);
  }
  // Sorted by origin a repeat counts only within the same log source; grouped it does not.
  const std::vector<Arrival> twoSources = {
      {1, u"A", kBorrow, 1, 1}, {2, u"S", kStart, 1}, {3, u"A", kBorrow, 1, 2}};
  // Event 3 comes from source 2 and event 1 from source 1, so sorted by origin it is no repeat.
  EXPECT_EQ(Collect(twoSources, true), (std::vector<int>{1, 2, 3}));
  // The grouped walk never compares sources, so event 3 repeats event 1 and is dropped.
  EXPECT_EQ(Collect(twoSources, false), (std::vector<int>{1, 2}));
}

TEST(ReportEventListTest, RecordsWithoutUserOrTimeNeverBecomeEvents) {
  FakeReporting engine;
  CReportRecord start = MakeRecord({1, u"A", kIn, 1});
  EXPECT_TRUE(engine.AddRecord(start, 1));
  CReportRecord anonymous = MakeRecord({2, u"", kStart, 2});
  EXPECT_FALSE(engine.AddRecord(anonymous, 1));
  // The anonymous record is refused before its action is looked at, so it never marks a start,
  // although the list already holds an event.
  EXPECT_FALSE(engine.StartSeen());  // a start without a user does not count
  CReportRecord timeless = MakeRecord({3, u"A", kIn, 3});
  // A default DateTimeValue has no valid time, which alone is enough for refusal.
  timeless.timestamp = DateTimeValue();
  EXPECT_FALSE(engine.AddRecord(timeless, 1));
  EXPECT_EQ(engine.Events().size(), 1u);
}

TEST(ReportEventListTest, SameMinuteMeansLessThan59AndAHalfSecondsApart) {
  // Times are counted in days, so one second is 1/86400 of a unit.
  const double base = At(2024, 3, 5, 8, 0, 0).Value();
  const double second = 1.0 / 86400;
  struct Case {
    double seconds;
    bool same;
  };
  for (const Case& c : {Case{0, true}, Case{59, true}, Case{59.4, true}, Case{59.6, false},
                        Case{60, false}, Case{-59, true}, Case{-59.6, false}}) {
    // Checked both ways round, since a repeat may be older or newer than the event it matches.
    EXPECT_EQ(CReportEventList::SameMinute(base + c.seconds * second, base), c.same) << c.seconds;
    EXPECT_EQ(CReportEventList::SameMinute(base, base + c.seconds * second), c.same) << c.seconds;
  }
}

// ---------------------------------------------------------------------------------------------
// The collector as a plain walk over the list, step by step, to compare with on random input.

struct PlainEvent {
  int id;
  String user, domain, computer;
  int action;
  int source;
  double reference;
};

class PlainCollector {
 public:
  explicit PlainCollector(bool sortByOrigin) : sortByOrigin_(sortByOrigin) {}

  // Adds at the end, whatever the event is (as the present users are added).
  void Append(const CReportRecord& record, int source) {
    // Finds the event's reference time exactly as Add does, but skips the user and time checks and
    // any start or repeat handling.
    std::int32_t n = 0;
    DateTimeValue d1, d2, d3;
    record.GetDateGroup(n, d1, d2, d3);
    events_.push_back(PlainEvent{record.eventId, record.user, record.domain, record.computer,
                                 record.action, source,
                                 (d1.IsValid() ? d1 : record.timestamp).Value()});
  }
  void SetSortByOrigin(bool on) { sortByOrigin_ = on; }
  bool StartSeen() const { return startSeen_; }

  void Add(const CReportRecord& record, int source) {
    if (record.user.empty() || !record.timestamp.IsValid()) return;
    std::int32_t n = 0;
    DateTimeValue d1, d2, d3;
    record.GetDateGroup(n, d1, d2, d3);
    PlainEvent event{record.eventId,
                     record.user,
                     record.domain,
                     record.computer,
                     record.action,
                     source,
                     (d1.IsValid() ? d1 : record.timestamp).Value()};
    // A start counts only when the list already holds events, so a start that comes first leaves
    // later repeats in place.
    if ((event.action == 100 || event.action == 101) && !events_.empty()) startSeen_ = true;
    const bool borrow = event.action == 30;
    // The same user means the same user, domain and computer together; the log source is not part
    // of it.
    auto sameUser = [&event](const PlainEvent& e) {
      return e.user == event.user && e.domain == event.domain && e.computer == event.computer;
    };
    // By origin the event is always appended; only a borrow after a start is first checked against
    // every listed borrow of the same user, source and minute.
    if (sortByOrigin_) {
      if (borrow && startSeen_) {
        for (const PlainEvent& e : events_) {
          if (e.action == 30 && sameUser(e) && e.source == event.source &&
              SameMinute(e.reference, event.reference)) {
            return;
          }
        }
      }
      events_.push_back(event);
      return;
    }
    // Grouped: a non-borrow goes right behind the first event of its user; a borrow walks all of
    // the user's events and goes behind the last one, unless one of them is a borrow in the same
    // minute after a start.
    auto after = events_.end();
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (!sameUser(*it)) continue;
      if (!borrow) {
        after = it;
        break;
      }
      if (startSeen_ && it->action == 30 && SameMinute(it->reference, event.reference)) return;
      after = it;
    }
    // A user with no listed event starts a new block at the end.
    if (after == events_.end()) {
      events_.push_back(event);
    } else {
      // std::next is safe here, because after points at a listed element; inserting into a
      // std::list moves nothing.
      events_.insert(std::next(after), event);
    }
  }

  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const PlainEvent& e : events_) ids.push_back(e.id);
    return ids;
  }

 private:
  // Adds half a second away from zero, then truncates to whole minutes: 59.4 s becomes 59.9 s,
  // under one minute, so true; 59.6 s becomes 60.1 s, one minute, so false; -59 s becomes -59.5 s,
  // truncating to 0, so true.
  static bool SameMinute(double a, double b) {
    double d = a - b;
    d += d < 0 ? -0.5 / 86400 : 0.5 / 86400;
    return std::trunc(d * 1440) == 0;
  }

  bool sortByOrigin_;
  bool startSeen_ = false;
  // A list, so that the insertions behind a user's block keep the existing positions.
  std::list<PlainEvent> events_;
};

TEST(ReportEventListTest, PlacesEventsAsThePlainWalkDoesOnRandomRecords) {
  // Action 30 appears three times among eleven, so borrows are frequent; 100 and 101 both mark
  // starts.
  const int actions[] = {10, 11, 20, 30, 30, 30, 31, 40, 100, 101, 200};
  // The empty user gives records that both collectors must refuse.
  const char16_t* users[] = {u"anna", u"bert", u"carl", u"dora", u"", u"emil"};
  const char16_t* names[] = {u"x", u"y"};
  for (const bool sortByOrigin : {false, true}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << "sortByOrigin=" << sortByOrigin << " seed=" << seed);
      std::mt19937 random(seed);
      auto pick = [&random](int n) { return static_cast<int>(random() % n); };
      FakeReporting engine;
      engine.SetSortByOrigin(sortByOrigin);
      PlainCollector plain(sortByOrigin);
      const DateTimeValue base = At(2024, 3, 5, 8, 0, 0);
      for (int i = 0; i < 3000; ++i) {
        CReportRecord record;
        record.eventId = i;
        record.user = users[pick(6)];
        record.domain = names[pick(2)];
        record.computer = names[pick(2)];
        record.action = actions[pick(11)];
        // Times a few seconds apart, so that many borrows share a minute (or nearly do).
        record.timestamp = DateTimeValue::FromUnixSeconds(base.ToUnixSeconds() + pick(900));
        if (pick(4) == 0) {
          const auto d1 = DateTimeValue::FromUnixSeconds(base.ToUnixSeconds() + pick(900));
          // About one record in four gets a date group; when its first date is valid, it replaces
          // the timestamp as the reference for same-minute tests.
          record.dateGroup = u"1/" + FormatServerDateTime(d1);
        }
        // Set after the date group, so a record can carry a valid date group and still be refused
        // for having no time.
        if (pick(50) == 0) record.timestamp = DateTimeValue();
        const int source = 1 + pick(2);
        engine.AddRecord(record, source);
        plain.Add(record, source);
      }
      std::vector<int> ids;
      for (const CReportUser& event : engine.Events()) ids.push_back(event.eventId);
      // Both must keep the same events in the same order, including which repeats were dropped.
      EXPECT_EQ(ids, plain.Ids());
    }
  }
}

// Events added at the end and events placed in either order, mixed in one list.
TEST(ReportEventListTest, MixedAppendsAndPlacementsFollowThePlainWalk) {
  const int actions[] = {10, 20, 30, 30, 31, 100};
  const char16_t* users[] = {u"anna", u"bert", u"carl"};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed=" << seed);
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    CReportEventList list;
    PlainCollector plain(false);
    const DateTimeValue base = At(2024, 3, 5, 8, 0, 0);
    for (int i = 0; i < 1500; ++i) {
      CReportRecord record;
      record.eventId = i;
      record.user = users[pick(3)];
      record.computer = u"pc";
      record.action = actions[pick(6)];
      record.timestamp = DateTimeValue::FromUnixSeconds(base.ToUnixSeconds() + pick(600));
      const int source = 1 + pick(2);
      // Draws 0 to 4: one in five is appended, two in five are placed by origin and two in five
      // are grouped, all in one list.
      const int how = pick(5);  // 0: at the end, 1 and 2: by origin, else grouped
      if (how == 0) {
        // Append has no user or time check and changes no start state, on either side.
        list.Append(CReportUser::FromRecord(record, source));
        plain.Append(record, source);
        continue;
      }
      const bool sortByOrigin = how <= 2;
      plain.SetSortByOrigin(sortByOrigin);
      plain.Add(record, source);
      // plain.Add runs first, so the start state passed to Insert already includes a start in this
      // very record.
      list.Insert(CReportUser::FromRecord(record, source), sortByOrigin, plain.StartSeen());
    }
    std::vector<int> ids;
    for (const CReportUser& event : list) ids.push_back(event.eventId);
    EXPECT_EQ(ids, plain.Ids());
  }
}

}  // namespace
}  // namespace zor::test
