// Hand-computed cases of the usage analysis: small logs whose figures can be worked out on paper.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "serverdata/ReportRecord.h"
#include "support/TempDir.h"
#include "usage/UsageAnalyzer.h"
#include "usage/UsageHtml.h"
#include "usage/UsageJson.h"
#include "usage/UsageLogFolders.h"

namespace zor::usage {
namespace {

std::int64_t At(int day, int month, int hour, int minute, int second = 0) {
  return DateTimeValue::FromParts(2024, month, day, hour, minute, second).ToUnixSeconds();
}

// One log line: the user's license event on item list "systems" (and "modules").
struct Event {
  std::string date;  // "1.3.2024"
  std::string time;  // "10:00:00"
  std::string user;
  int connection;
  int action;
  std::string status = "0";
  std::string systems = "1001/5/0/2/0/0/0";
  std::string modules = "";
  std::string dateGroup = "0";
  std::string computer = "PC-1";
  int source = 1;
  bool serverItems = false;  // a server line that names its item lists
};

std::string LineOf(const Event& e, int id) {
  const bool server = e.action >= 100;
  std::string line = "#" + std::to_string(id) + "\t" + e.date + "\t" + e.time + "\t" + e.user +
                     "\tCORP\t" + e.computer + "\t" + std::to_string(server ? 0 : e.connection) +
                     "\tH1\t" + std::to_string(e.action) + "\t" + e.status + "\t";
  if (server && !e.serverItems) return line + "0\t\t\t\t" + e.dateGroup;
  return line + "0\tEng\t" + e.systems + "\t" + e.modules + "\t" + e.dateGroup;
}

Event Server(const std::string& date, const std::string& time, int action) {
  return Event{date, time, "SYSTEM", 0, action};
}

UsageFigures Analyse(const std::vector<Event>& events, std::int64_t from, std::int64_t end,
                     bool utc = true) {
  CUsageAnalyzer analyzer(from, end, utc);
  CReportRecord record;
  int id = 0;
  for (const Event& e : events) {
    EXPECT_TRUE(record.ParseLine(FromUtf8(LineOf(e, ++id))));
    analyzer.Add(record, e.source);
  }
  return analyzer.Finish([](bool module, std::int32_t number) {
    return (module ? "M" : "S") + std::to_string(number);
  });
}

const UsageSeries* Find(const UsageFigures& f, bool module, int number) {
  for (const UsageSeries& s : f.series) {
    if (s.module == module && s.number == number) return &s;
  }
  return nullptr;
}

TEST(UsageAnalyzer, ThreeOverlappingSessionsPeakAtThreeForTenMinutes) {
  // 10:00-10:05 one, -10:10 two, -10:20 three, -10:30 two, -10:40 one (mean 4500 / 2400 seat
  // minutes); C's IN at 10:40 lies
  // behind the period, so C is open at its end.
  const UsageFigures f = Analyse({{"1.3.2024", "10:00:00", "anna", 1, 20},
                                  {"1.3.2024", "10:05:00", "ben", 2, 20},
                                  {"1.3.2024", "10:10:00", "carl", 3, 20},
                                  {"1.3.2024", "10:20:00", "anna", 1, 10},
                                  {"1.3.2024", "10:30:00", "ben", 2, 10},
                                  {"1.3.2024", "10:40:00", "carl", 3, 10}},
                                 At(1, 3, 10, 0), At(1, 3, 10, 40));
  ASSERT_EQ(f.series.size(), 1u);
  const UsageSeries& s = f.series[0];
  EXPECT_EQ(s.capacity, 5);
  EXPECT_EQ(s.peak, 3);
  EXPECT_EQ(s.peakAt, At(1, 3, 10, 10));
  EXPECT_EQ(s.secondsAtPeak, 600);
  EXPECT_EQ(s.secondsAtLevel, (std::vector<std::int64_t>{0, 900, 900, 600}));
  EXPECT_DOUBLE_EQ(s.mean, 1.875);
  EXPECT_EQ(s.p95, 3);
  EXPECT_EQ(s.secondsAtCapacity, 0);
  EXPECT_EQ(s.sessions, 3u);
  EXPECT_EQ(s.openAtEnd, 1u);
  EXPECT_EQ(s.holdMedian, 1500);
  EXPECT_EQ(s.holdP90, 1800);
  EXPECT_EQ(s.holdLongest, 1800);
  EXPECT_EQ(f.head.outsidePeriod, 1u);
  // One bucket a minute: the tenth to nineteenth minutes hold three.
  ASSERT_EQ(f.bucketSeconds, 60);
  ASSERT_EQ(s.buckets.size(), 40u);
  for (std::size_t minute = 0; minute < 40; ++minute) {
    const int expected = minute < 5 ? 1 : minute < 10 ? 2 : minute < 20 ? 3 : minute < 30 ? 2 : 1;
    EXPECT_EQ(s.buckets[minute].maxInUse, expected) << minute;
  }
}

TEST(UsageAnalyzer, ServerStopAndStartCloseEveryOpenSession) {
  const UsageFigures f = Analyse({{"1.3.2024", "10:00:00", "anna", 1, 20},
                                  {"1.3.2024", "10:01:00", "ben", 2, 20},
                                  Server("1.3.2024", "10:10:00", 200),
                                  Server("1.3.2024", "10:12:00", 100),
                                  {"1.3.2024", "10:30:00", "anna", 1, 10},
                                  {"1.3.2024", "10:40:00", "carl", 3, 20},
                                  Server("1.3.2024", "10:50:00", 101)},
                                 At(1, 3, 10, 0), At(1, 3, 11, 0));
  const UsageSeries& s = f.series.at(0);
  EXPECT_EQ(s.sessions, 3u);
  EXPECT_EQ(s.closedByServer, 3u);  // anna and ben at the stop, carl at the standby's start
  EXPECT_EQ(s.openAtEnd, 0u);
  EXPECT_EQ(s.holdLongest, 600);
  // 10:00 one, 10:01 two, 10:10 none, 10:40 one (carl), 10:50 none.
  EXPECT_EQ(s.secondsAtLevel, (std::vector<std::int64_t>{2400, 660, 540}));
  EXPECT_EQ(f.head.inWithoutOut, 1u);  // anna's IN after the restart
  ASSERT_EQ(f.serverEvents.size(), 3u);
  EXPECT_EQ(f.serverEvents[1].action, 100);
}

TEST(UsageAnalyzer, DenialDuringSaturationCountsOnceAndNamesWhoHeldTheSeats) {
  const std::string two = "1001/2/0/1/0/0/0";
  Event a{"1.3.2024", "09:00:00", "anna", 1, 20, "0", two, "2001/9/0/0/0/0/0"};
  Event b{"1.3.2024", "09:10:00", "ben", 2, 20, "0", two};
  // Refused on system 1001; the line names a module as well, which must not count again.
  Event c{"1.3.2024", "09:20:00", "carl", 3, 20, "4!0/1001", two, "2001/9/1/0/0/0/0"};
  Event aIn{"1.3.2024", "09:30:00", "anna", 1, 10, "0", two, "2001/9/0/0/0/0/0"};
  Event d{"1.3.2024", "11:15:00", "dora", 4, 20, "4!0/1001", two};  // not at capacity
  const UsageFigures f = Analyse({a, b, c, aIn, d}, At(1, 3, 0, 0), At(2, 3, 0, 0));
  const UsageSeries* s = Find(f, false, 1001);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->denials, 2u);
  EXPECT_EQ(s->denialsAtCapacity, 1u);
  EXPECT_EQ(s->denialsByHour[9], 1u);
  EXPECT_EQ(s->denialsByHour[11], 1u);
  EXPECT_EQ(s->episodeCount, 1u);
  EXPECT_EQ(s->secondsAtCapacity, 1200);
  ASSERT_EQ(s->episodes.size(), 1u);
  const UsageEpisode& e = s->episodes[0];
  EXPECT_EQ(e.start, At(1, 3, 9, 10));
  EXPECT_EQ(e.end, At(1, 3, 9, 30));
  EXPECT_EQ(e.lastTaker, "ben");
  EXPECT_EQ(e.holders, (std::vector<std::string>{"anna", "ben"}));
  EXPECT_EQ(e.denials, 1u);
  const UsageSeries* module = Find(f, true, 2001);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->denials, 0u);
}

TEST(UsageAnalyzer, TheHoldersNamedAreTheUsersWhoseSessionsWereOpenedFirst) {
  // Capacity 23. u01-u03 on the primary, u04-u21 on the standby; the primary stops (u01-u03
  // closed), u22-u25 come, u05 leaves, u26 and u27 fill the item. Of the 23 holders the 20
  // opened first are named: u04, u06-u21 and u22-u24, whatever order sessions closed in.
  const std::string items = "1001/23/0/0/0/0/0";
  auto user = [](int n) { return std::string(n < 10 ? "u0" : "u") + std::to_string(n); };
  auto clock = [](int minute) {
    return std::to_string(10 + minute / 60) + ":" + (minute % 60 < 10 ? "0" : "") +
           std::to_string(minute % 60) + ":00";
  };
  std::vector<Event> events;
  auto out = [&](int n, int minute, int action = 20) {
    events.push_back(Event{"1.3.2024", clock(minute), user(n), n, action, "0", items, "", "0",
                           "PC-" + user(n), n <= 3 ? 1 : 2});
  };
  for (int n = 1; n <= 21; ++n) out(n, n);
  events.push_back(Server("1.3.2024", clock(30), 200));
  for (int n = 22; n <= 25; ++n) out(n, 9 + n);
  out(5, 40, 10);
  out(26, 41);
  out(27, 42);
  const UsageFigures f = Analyse(events, At(1, 3, 10, 0), At(1, 3, 11, 0));
  const UsageSeries& s = f.series.at(0);
  EXPECT_EQ(s.closedByServer, 3u);
  ASSERT_EQ(s.episodes.size(), 1u);
  const UsageEpisode& e = s.episodes[0];
  EXPECT_EQ(e.start, At(1, 3, 10, 42));
  EXPECT_EQ(e.lastTaker, "u27");
  std::vector<std::string> holders = {user(4)};
  for (int n = 6; n <= 24; ++n) holders.push_back(user(n));
  EXPECT_EQ(e.holders, holders);
}

TEST(UsageAnalyzer, ASessionHeldWhileThousandsCameAndWentIsStillNamedAndClosed) {
  // Capacity 3: anna holds from 08:00 while 3000 one-second sessions come and go, then carl and
  // dora fill the item; anna's IN ends the episode, eve fills it again.
  const std::string items = "1001/3/0/0/0/0/0";
  auto clock = [](int second) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", 8 + second / 3600, second / 60 % 60,
                  second % 60);
    return std::string(text);
  };
  std::vector<Event> events;
  auto add = [&](const std::string& user, int connection, int action, int second) {
    events.push_back(Event{"1.3.2024", clock(second), user, connection, action, "0", items});
  };
  add("anna", 1, 20, 0);
  for (int i = 0; i < 3000; ++i) {
    add("b" + std::to_string(i), 100 + i, 20, 2 * i + 1);
    add("b" + std::to_string(i), 100 + i, 10, 2 * i + 2);
  }
  add("carl", 2, 20, 7000);
  add("dora", 3, 20, 7001);
  add("anna", 1, 10, 7100);
  add("eve", 4, 20, 7200);
  const UsageFigures f = Analyse(events, At(1, 3, 8, 0), At(1, 3, 12, 0));
  EXPECT_EQ(f.head.inWithoutOut, 0u);
  const UsageSeries& s = f.series.at(0);
  EXPECT_EQ(s.sessions, 3004u);
  EXPECT_EQ(s.openAtEnd, 3u);
  EXPECT_EQ(s.holdLongest, 7400);  // carl's, open to the end
  ASSERT_EQ(s.episodes.size(), 2u);
  EXPECT_EQ(s.episodes[0].start, At(1, 3, 8, 0) + 7001);
  EXPECT_EQ(s.episodes[0].end, At(1, 3, 8, 0) + 7100);
  EXPECT_EQ(s.episodes[0].holders, (std::vector<std::string>{"anna", "carl", "dora"}));
  EXPECT_EQ(s.episodes[1].start, At(1, 3, 8, 0) + 7200);
  EXPECT_EQ(s.episodes[1].holders, (std::vector<std::string>{"carl", "dora", "eve"}));
}

TEST(UsageAnalyzer, APeakThatLastsNoWholeSecondHasNoSecondsAtItsLevel) {
  const UsageFigures f =
      Analyse({{"1.3.2024", "10:00:00", "anna", 1, 20}, {"1.3.2024", "10:00:00", "anna", 1, 10}},
              At(1, 3, 10, 0), At(1, 3, 10, 10));
  const UsageSeries& s = f.series.at(0);
  EXPECT_EQ(s.peak, 1);
  EXPECT_EQ(s.peakAt, At(1, 3, 10, 0));
  EXPECT_EQ(s.secondsAtLevel, (std::vector<std::int64_t>{600, 0}));
  EXPECT_EQ(s.secondsAtPeak, 0);
}

TEST(UsageAnalyzer, HeatMapCellsFollowTheDaylightSavingChange) {
  // 31 March 2024 in Berlin: 02:00 CET becomes 03:00 CEST. A session from 00:30 to 01:30 UTC
  // is 01:30 CET to 03:30 CEST: half of Sunday 1 o'clock, half of 3 o'clock, none of 2.
  const char* old = std::getenv("TZ");
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const UsageFigures f =
      Analyse({{"31.3.2024", "00:30:00", "anna", 1, 20}, {"31.3.2024", "01:30:00", "anna", 1, 10}},
              At(31, 3, 0, 0), At(31, 3, 3, 0), false);
  if (old != nullptr) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  const UsageSeries& s = f.series.at(0);
  constexpr int kSunday = 0;
  EXPECT_EQ(f.heatCoverage[kSunday * 24 + 1], 3600);
  EXPECT_EQ(f.heatCoverage[kSunday * 24 + 2], 0);
  EXPECT_EQ(f.heatCoverage[kSunday * 24 + 3], 3600);
  EXPECT_EQ(f.heatCoverage[kSunday * 24 + 4], 3600);
  EXPECT_DOUBLE_EQ(s.heatMean[kSunday * 24 + 1], 0.5);
  EXPECT_DOUBLE_EQ(s.heatMean[kSunday * 24 + 2], -1.0);
  EXPECT_DOUBLE_EQ(s.heatMean[kSunday * 24 + 3], 0.5);
  EXPECT_DOUBLE_EQ(s.heatMean[kSunday * 24 + 4], 0.0);
  EXPECT_EQ(s.heatMax[kSunday * 24 + 1], 1);
  EXPECT_EQ(s.heatMax[kSunday * 24 + 3], 1);
  EXPECT_EQ(s.overMidnight, 0u);
}

TEST(UsageAnalyzer, SessionsOverMidnight) {
  const UsageFigures f = Analyse({{"1.3.2024", "23:00:00", "anna", 1, 20},
                                  {"1.3.2024", "23:30:00", "ben", 2, 20},
                                  {"2.3.2024", "00:00:00", "ben", 2, 10},  // ends at midnight
                                  {"2.3.2024", "01:00:00", "anna", 1, 10}},
                                 At(1, 3, 0, 0), At(3, 3, 0, 0));
  const UsageSeries& s = f.series.at(0);
  EXPECT_EQ(s.overMidnight, 1u);
  EXPECT_EQ(s.holdLongest, 7200);
  EXPECT_EQ(s.holdMedian, 1800);
}

TEST(UsageAnalyzer, BorrowsAreCountedApartAndRepeatsAfterARestartAreDuplicates) {
  const std::string group = "1/1.3.2024.10.0.0/0/8.3.2024.10.0.0";
  Event borrow{"1.3.2024", "10:00:00", "anna", 1, 30, "0", "1001/5/0/2/1/0/0", "", group};
  Event again = borrow;  // the server logs the borrows it knows again after its start
  again.time = "12:00:01";
  Event other{"1.3.2024",
              "11:00:00",
              "ben",
              2,
              30,
              "0",
              "1001/5/0/2/2/0/0",
              "",
              "1/1.3.2024.11.0.0/0/8.3.2024.11.0.0"};
  Event back{"1.3.2024",
             "13:00:00",
             "ben",
             2,
             40,
             "0",
             "1001/5/0/2/1/0/0",
             "",
             "1/1.3.2024.11.0.0/1.3.2024.13.0.0/8.3.2024.11.0.0"};
  const UsageFigures f = Analyse({borrow, other, Server("1.3.2024", "12:00:00", 100), again, back},
                                 At(1, 3, 0, 0), At(2, 3, 0, 0));
  const UsageSeries& s = f.series.at(0);
  EXPECT_EQ(f.head.duplicateBorrows, 1u);
  EXPECT_EQ(s.borrows, 2u);
  EXPECT_EQ(s.borrowPeak, 2);
  EXPECT_EQ(s.borrowLimit, 2);
  EXPECT_EQ(s.sessions, 0u);  // borrows are no sessions
  EXPECT_EQ(s.peak, 0);
  ASSERT_EQ(f.openBorrows.size(), 1u);
  EXPECT_EQ(f.openBorrows[0].user, "anna");
  EXPECT_EQ(f.openBorrows[0].since, At(1, 3, 10, 0));
  EXPECT_EQ(f.openBorrows[0].age, 14 * 3600);
}

TEST(UsageAnalyzer, OpenBorrowsOfOneTimeAndUserAreInADefinedOrder) {
  // Borrowed together (one line, three items, two computers): oldest first, then by user,
  // computer, bundle, item and log source, whatever order the log lists them in.
  const std::string group = "1/1.3.2024.10.0.0/0/8.3.2024.10.0.0";
  Event first{
      "1.3.2024",         "10:00:00", "anna", 1, 30, "0", "1003/5/0/2/1/0/0,1001/5/0/2/1/0/0",
      "2002/5/0/2/1/0/0", group,      "PC-2"};
  Event second = first;
  second.connection = 2;
  second.computer = "PC-1";
  second.systems = "1002/5/0/2/1/0/0";
  second.modules = "";
  const UsageFigures f = Analyse({first, second}, At(1, 3, 0, 0), At(2, 3, 0, 0));
  std::vector<std::string> order;
  for (const UsageOpenBorrow& b : f.openBorrows) order.push_back(b.computer + " " + b.item);
  EXPECT_EQ(order,
            (std::vector<std::string>{"PC-1 S1002", "PC-2 M2002", "PC-2 S1001", "PC-2 S1003"}));
}

TEST(UsageAnalyzer, CapacityFollowsTheIssuedCountOfTheLog) {
  // Capacity 1, then the server is updated to 2: anna alone is at capacity only before.
  const UsageFigures f = Analyse({{"1.3.2024", "10:00:00", "anna", 1, 20, "0", "1001/1/1/0/0/0/0"},
                                  {"1.3.2024", "10:30:00", "ben", 2, 20, "0", "1001/2/2/0/0/0/0"},
                                  {"1.3.2024", "10:45:00", "ben", 2, 10, "0", "1001/2/1/0/0/0/0"}},
                                 At(1, 3, 10, 0), At(1, 3, 11, 0));
  const UsageSeries& s = f.series.at(0);
  EXPECT_EQ(s.capacity, 2);
  EXPECT_EQ(s.capacityMax, 2);
  EXPECT_EQ(s.secondsAtCapacity, 1800 + 900);
  ASSERT_EQ(s.episodes.size(), 2u);
  EXPECT_EQ(s.episodes[0].lastTaker, "anna");
  EXPECT_EQ(s.episodes[0].end, At(1, 3, 10, 30));  // ben took the last seat of two
  EXPECT_EQ(s.episodes[1].lastTaker, "ben");
}

TEST(UsageAnalyzer, EmptyPeriodsAndServerEventsOnlyGiveAPageWithoutNaN) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    const char* says;
  };
  const Case cases[] = {
      {"nothing", {}, "No events in the period"},
      {"server only", {Server("1.3.2024", "10:00:00", 400)}, "server events only"},
      {"refused only", {{"1.3.2024", "99:99:99", "anna", 1, 20}}, "No events in the period"},
  };
  for (const Case& c : cases) {
    // The first case with a period of no length at all.
    const UsageFigures f =
        Analyse(c.events, At(1, 3, 0, 0), c.events.empty() ? At(1, 3, 0, 0) : At(2, 3, 0, 0));
    const std::string page = UsageHtml(f);
    const std::string json = UsageJson(f);
    EXPECT_NE(page.find(c.says), std::string::npos) << c.name;
    for (const char* bad : {"nan", "NaN", "inf"}) {
      EXPECT_EQ(page.find(bad), std::string::npos) << c.name << " " << bad;
      EXPECT_EQ(json.find(bad), std::string::npos) << c.name << " " << bad;
    }
  }
}

// The same lines read from a day file of 1 March 2024 (the reading thread takes them apart).
UsageFigures AnalyseFile(const std::vector<Event>& events, std::int64_t from, std::int64_t end) {
  test::TempDir dir;
  std::string text;
  int id = 0;
  for (const Event& e : events) text += LineOf(e, ++id) + "\r\n";
  dir.Write("Zor20240301u.rlog", text);
  CUsageAnalyzer analyzer(from, end, true);
  ReadLogFolders(dir.str(), dir.str(), analyzer);
  return analyzer.Finish([](bool module, std::int32_t number) {
    return (module ? "M" : "S") + std::to_string(number);
  });
}

Event ServerNaming(const std::string& time, int action, const std::string& systems) {
  Event e = Server("1.3.2024", time, action);
  e.systems = systems;
  e.serverItems = true;
  return e;
}

TEST(UsageAnalyzer, AnIssuedCountOnAServerLineTakesEffectAtThatLine) {
  // System 9 (issued 2): anna 09:00-09:30 and ben 09:10-11:30, full 09:10-09:30. A server line
  // names the item with a new issued count of 1 at 11:00: ben alone fills it from then on.
  // A start that lowers it closes the sessions first: no episode begins then.
  const std::string two = "9/2/0/0/0/0/0";
  const std::string one = "9/1/1/0/0/0/0";
  struct Case {
    const char* name;
    int action;
    std::int64_t secondsAtCapacity;
    std::vector<std::pair<std::int64_t, std::int64_t>> episodes;
    std::uint64_t inWithoutOut;
  };
  const Case cases[] = {
      {"update",
       300,
       3000,
       {{At(1, 3, 9, 10), At(1, 3, 9, 30)}, {At(1, 3, 11, 0), At(1, 3, 11, 30)}},
       0},
      {"start", 100, 1200, {{At(1, 3, 9, 10), At(1, 3, 9, 30)}}, 1},
  };
  for (const Case& c : cases) {
    const std::vector<Event> events = {{"1.3.2024", "09:00:00", "anna", 1, 20, "0", two},
                                       {"1.3.2024", "09:10:00", "ben", 2, 20, "0", two},
                                       {"1.3.2024", "09:30:00", "anna", 1, 10, "0", two},
                                       ServerNaming("11:00:00", c.action, one),
                                       {"1.3.2024", "11:30:00", "ben", 2, 10, "0", one}};
    const UsageFigures records = Analyse(events, At(1, 3, 0, 0), At(2, 3, 0, 0));
    const UsageFigures file = AnalyseFile(events, At(1, 3, 0, 0), At(2, 3, 0, 0));
    for (const UsageFigures* f : {&records, &file}) {
      SCOPED_TRACE(std::string(c.name) + (f == &file ? " from the day file" : " from records"));
      ASSERT_EQ(f->series.size(), 1u);
      const UsageSeries& s = f->series[0];
      EXPECT_EQ(s.capacity, 1);
      EXPECT_EQ(s.capacityMax, 2);
      EXPECT_EQ(s.secondsAtCapacity, c.secondsAtCapacity);
      EXPECT_EQ(s.episodeSeconds, c.secondsAtCapacity);
      std::vector<std::pair<std::int64_t, std::int64_t>> episodes;
      for (const UsageEpisode& e : s.episodes) episodes.emplace_back(e.start, e.end);
      EXPECT_EQ(episodes, c.episodes);
      if (s.episodes.size() == 2) {
        EXPECT_EQ(s.episodes[1].lastTaker, "");  // the capacity fell
        EXPECT_EQ(s.episodes[1].holders, std::vector<std::string>{"ben"});
      }
      // The chart's steps are minutes: the one of 11:00 has the new capacity.
      ASSERT_EQ(f->bucketSeconds, 60);
      EXPECT_EQ(s.buckets.at(659).capacity, 2);
      EXPECT_EQ(s.buckets.at(660).capacity, 1);
      EXPECT_EQ(f->head.inWithoutOut, c.inWithoutOut);
    }
  }
}

TEST(UsageAnalyzer, EveryFigureOfTheMostAtOnceShowsALevelHeldForNoWholeSecond) {
  // anna holds 10:00-10:30 (a Friday); at 10:05 one more seat is taken and given back in the same
  // second. The peak, the chart's step, the heat cell and the levels all show it, with no time.
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::int32_t peak;
    std::vector<std::int64_t> secondsAtLevel;
  };
  const Event anna{"1.3.2024", "10:00:00", "anna", 1, 20};
  const Event annaIn{"1.3.2024", "10:30:00", "anna", 1, 10};
  const Case cases[] = {
      {"a session of no length",
       {anna,
        {"1.3.2024", "10:05:00", "ben", 2, 20},
        {"1.3.2024", "10:05:00", "ben", 2, 10},
        annaIn},
       2,
       {1800, 1800, 0}},
      {"a seat taken before the one it follows is given back",
       {anna,
        {"1.3.2024", "10:05:00", "ben", 2, 20},
        {"1.3.2024", "10:05:00", "anna", 1, 10},
        {"1.3.2024", "10:30:00", "ben", 2, 10}},
       2,
       {1800, 1800, 0}},
      {"a seat given back before the next one is taken",
       {anna,
        {"1.3.2024", "10:05:00", "anna", 1, 10},
        {"1.3.2024", "10:05:00", "ben", 2, 20},
        {"1.3.2024", "10:30:00", "ben", 2, 10}},
       1,
       {1800, 1800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UsageFigures f = Analyse(c.events, At(1, 3, 10, 0), At(1, 3, 11, 0));
    const UsageSeries& s = f.series.at(0);
    EXPECT_EQ(s.peak, c.peak);
    EXPECT_EQ(s.secondsAtLevel, c.secondsAtLevel);
    std::int32_t chart = 0;
    for (const UsageBucket& b : s.buckets) chart = std::max(chart, b.maxInUse);
    EXPECT_EQ(chart, c.peak);
    constexpr std::size_t kFriday10 = 5 * 24 + 10;
    EXPECT_EQ(s.heatMax[kFriday10], c.peak);
    EXPECT_EQ(s.secondsAtPeak, c.peak == 2 ? 0 : 1800);
  }
}

TEST(UsageAnalyzer, CellsThePeriodDoesNotReachAreNullInBothHeatLists) {
  // One Friday: 24 of the 168 cells are in the period.
  const UsageFigures f =
      Analyse({{"1.3.2024", "10:00:00", "anna", 1, 20}}, At(1, 3, 0, 0), At(2, 3, 0, 0));
  const std::string json = UsageJson(f);
  auto list = [&](const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\":[");
    EXPECT_NE(at, std::string::npos) << key;
    const std::string text = json.substr(at, json.find(']', at) - at);
    std::size_t nulls = 0;
    for (std::size_t p = text.find("null"); p != std::string::npos; p = text.find("null", p + 1))
      ++nulls;
    return nulls;
  };
  EXPECT_EQ(list("heatMean"), 144u);
  EXPECT_EQ(list("heatMax"), 144u);
}

}  // namespace
}  // namespace zor::usage
