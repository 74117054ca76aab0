// Packet list and license maps from a server's answers, in the form of generation 3 (packet item
// lists) and of the older generations (item by item).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "serverdata/LicenseDataLoader.h"
#include "serverdata/ScriptedQuestions.h"

namespace zor::test {
namespace {

// 1.3.2024 12:00:00 UTC.
constexpr std::int64_t kNow = 1709294400;

// Fixes now at kNow so that firstLoad and change-time comparisons are exact. SetUp installs it and
// TearDown removes it.
class FixedClock final : public Clock {
 public:
  std::int64_t NowUnixSeconds() const override { return kNow; }
};

class TableNames final : public NameSource {
 public:
  // Only system 5 and module 12 have names; any other number yields an empty String.
  std::map<int, String> systems{{5, u"CAD Base"}};
  std::map<int, String> modules{{12, u"Render"}};
  String SystemName(int number) const override { return Find(systems, number); }
  String ModuleName(int number) const override { return Find(modules, number); }

 private:
  static String Find(const std::map<int, String>& table, int number) {
    const auto it = table.find(number);
    return it != table.end() ? it->second : String();
  }
};

// One record of the full mask: system flag, item, then issued, in use, borrow issued, borrowed,
// unit count, total, borrow limit.
std::string Record(bool system, int item, int inUse, int borrowed, int unit, int total, int limit) {
  // Total and limit are written twice, once as issued and borrow issued, once as total and borrow
  // limit. So Record(true, 5, 1, 0, 0, 5, 3) gives 01 00 0005 0005 0001 0003 0000 0000 0005 0003.
  char text[64];
  std::snprintf(text, sizeof text, "%02X00%04X%04X%04X%04X%04X%04X%04X%04X", system ? 1 : 0, item,
                total, inUse, limit, borrowed, unit, total, limit);
  return text;
}

class LicenseDataLoaderTest : public testing::Test {
 protected:
  void SetUp() override { SetSystemClock(&clock_); }
  void TearDown() override { SetSystemClock(nullptr); }

  // Pool 7 with systems 5, 6, 8 and module 12; packet 9 with system 5 (the record of the
  // example); packet 0 without items.
  void ScriptGeneration3() {
    // The second argument of Answer is the value the server leaves, which the loader passes into
    // the next item-list question.
    server_.Set(1605,
                Answer(Record(true, 5, 1, 0, 0, 5, 3) + Record(true, 6, 0, 0, 0, 2, 4) +
                           Record(true, 8, 2, 1, 0, 8, 1) + Record(false, 12, 1, 0, 7, 9, 9),
                       40),
                7);
    // Read as in Record: system 5, issued 0, in use 3, borrow issued 0, borrowed 1, unit 0, total
    // 0, limit 10 (000A).
    server_.Set(1605, Answer("01000005000000030000000100000000000A", 41), 9);
    server_.Set(1605, Answer(""), 0);
  }

  ScriptedQuestions server_;
  FixedClock clock_;
  TableNames names_;
  // Each entry holds an id, a pool flag and a name. Only packet 7 is a pool, so only its items
  // count toward pools_.
  std::vector<CPacketData> packets_{{7, true, u"Pool 7"}, {9, false, u"Office"}, {0, false, u""}};
  CMapLicensePoolData pools_;
  CMapLicenseItemData systems_;
  CMapLicenseItemData modules_;
};

TEST_F(LicenseDataLoaderTest, PacketListEndsWithPacketZeroAndNamesEachPacket) {
  // The answer holds groups of four hex digits: packet 7 with pool flag 1, then packet 9 with flag
  // 0. Packet 0 is added after them.
  server_.Set(1501, Answer("0007000100090000"));
  server_.Set(1500, Answer("Pool 7"), 7);
  server_.Set(1500, Answer("Office"), 9);
  server_.Set(1500, Answer(""), 0);
  // The stale entry shows that LoadPackets replaces the list rather than appending to it.
  std::vector<CPacketData> packets{{3, false, u"stale"}};

  LoadPackets(server_, packets);

  const std::vector<CPacketData> expected{
      {7, true, u"Pool 7"}, {9, false, u"Office"}, {0, false, u""}};
  EXPECT_EQ(packets, expected);
  // After the list question, each packet's name is asked with operation 1500 and the packet id.
  EXPECT_EQ(server_.asked[1], (Question{1500, 7, 0, 0, 64}));
}

TEST_F(LicenseDataLoaderTest, PacketListIsEmptyAfterAnAbort) {
  server_.Set(1501, Answer("0007000100090000"));
  server_.Set(1500, Answer("name"));
  // The questions are 1501, the name of 7, then the name of 9. An abort empties the list instead
  // of leaving part of it.
  server_.AbortAtQuestion(3);  // the name of packet 9
  std::vector<CPacketData> packets;
  LoadPackets(server_, packets);
  EXPECT_TRUE(packets.empty());
  EXPECT_EQ(server_.asked.size(), 3u);

  // An aborted connection is not asked at all.
  ScriptedQuestions aborted;
  aborted.aborted = true;
  packets.push_back({1, false, u"x"});
  LoadPackets(aborted, packets);
  EXPECT_TRUE(packets.empty());
  EXPECT_TRUE(aborted.asked.empty());
}

TEST_F(LicenseDataLoaderTest, ItemListsFillTheMapsAndThePoolLimits) {
  ScriptGeneration3();

  EXPECT_TRUE(LoadLicenseData(server_, &names_, packets_, pools_, systems_, modules_));

  // The first load asks no change time and remembers when it ran.
  EXPECT_EQ(server_.Operations(), (std::vector<std::int32_t>{1605, 1605, 1605}));
  EXPECT_EQ(server_.firstLoad, DateTimeValue::FromUnixSeconds(kNow));
  // The value goes in as 16 and then as the server left it.
  EXPECT_EQ(server_.asked[0], (Question{1605, 7, 127, 16, 1024}));
  EXPECT_EQ(server_.asked[1].valueIn, 40);
  EXPECT_EQ(server_.asked[2].valueIn, 41);

  LicenseItem office;
  office.packetId = 9;
  office.itemId = 5;
  office.isSystem = true;
  office.inUse = 3;
  office.borrowed = 1;
  office.borrowLimit = 10;
  office.name = u"CAD Base";
  office.packetName = u"Office";
  ASSERT_NE(systems_.Lookup(9, 5), nullptr);
  EXPECT_EQ(*systems_.Lookup(9, 5), office);

  // Systems 5, 6 and 8 of pool 7 plus system 5 of packet 9 make four entries.
  EXPECT_EQ(systems_.GetCount(), 4u);
  const LicenseItem* pooled = systems_.Lookup(7, 8);
  ASSERT_NE(pooled, nullptr);
  EXPECT_TRUE(pooled->isPool);
  EXPECT_EQ(pooled->total, 8);
  EXPECT_EQ(pooled->inUse, 2);
  // System 8 has no table name, so the loader uses the numbered fallback.
  EXPECT_EQ(pooled->name, u"<System 8>");
  const LicenseItem* module = modules_.Lookup(7, 12);
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(module->isSystem);
  EXPECT_EQ(module->name, u"Render");
  EXPECT_EQ(module->unitCount, 7);

  // Totals 5, 2, 8, 9 and limits 3, 4, 1, 9.
  ASSERT_EQ(pools_.GetCount(), 1u);
  ASSERT_NE(pools_.Lookup(7), nullptr);
  // The pool keeps the smallest total, 2 from system 6, and the smallest limit, 1 from system 8.
  EXPECT_EQ(*pools_.Lookup(7), (LicensePool{7, 2, 1}));
}

TEST_F(LicenseDataLoaderTest, NamesFallBackWithoutANameSource) {
  ScriptGeneration3();
  LoadLicenseData(server_, nullptr, packets_, pools_, systems_, modules_);
  // With a null name source every name takes the numbered form.
  EXPECT_EQ(systems_.Lookup(9, 5)->name, u"<System 5>");
  EXPECT_EQ(modules_.Lookup(7, 12)->name, u"<Module 12>");
}

// A later load keeps the maps only when the server's last change came before the first load.
TEST_F(LicenseDataLoaderTest, LaterLoadsAskWhetherTheLicensesChanged) {
  // The change time is day.month.year.h.m.s. Only a time strictly before firstLoad (12:00:00)
  // keeps the maps and returns false. The same second, a later time, an impossible date like 30
  // February or a failed question all count as changed, clear the maps and load again.
  const struct {
    const char* name;
    Reply changeTime;
    bool changed;
  } cases[] = {
      {"ChangedBefore", Answer("1.3.2024.11.59.59"), false},
      {"ChangedAtTheSameSecond", Answer("1.3.2024.12.0.0"), true},
      {"ChangedAfter", Answer("2.3.2024.8.0.0"), true},
      {"NoCalendarDay", Answer("30.2.2024.8.0.0"), true},
      {"NoAnswer", Failure(1001), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedQuestions server;
    server.firstLoad = DateTimeValue::FromUnixSeconds(kNow);
    server.Set(1612, c.changeTime);
    server.Set(1605, Answer(""));
    CMapLicenseItemData systems;
    // An entry from before, so the test can see whether the map was cleared.
    systems.FindOrAdd(1, 1)->total = 4;  // from an earlier load

    EXPECT_EQ(LoadLicenseData(server, &names_, packets_, pools_, systems, modules_), c.changed);
    // The change question is asked first, with zero parameters.
    EXPECT_EQ(server.asked.front(), (Question{1612, 0, 0, 0, 64}));
    EXPECT_EQ(systems.IsEmpty(), c.changed);
    EXPECT_EQ(server.firstLoad, DateTimeValue::FromUnixSeconds(kNow));  // never moves
  }
}

TEST_F(LicenseDataLoaderTest, AnAbortStopsTheLoadAndKeepsWhatWasStored) {
  ScriptGeneration3();
  // The second question, after packet 7's list. The three systems of pool 7 and the pool's minimum
  // total are already stored and stay.
  server_.AbortAtQuestion(2);  // the item list of packet 9
  LoadLicenseData(server_, &names_, packets_, pools_, systems_, modules_);
  EXPECT_EQ(server_.asked.size(), 2u);
  EXPECT_EQ(systems_.GetCount(), 3u);
  EXPECT_EQ(systems_.Lookup(9, 5), nullptr);
  EXPECT_EQ(pools_.Lookup(7)->minTotal, 2);
}

TEST_F(LicenseDataLoaderTest, OlderGenerationsAreAskedItemByItem) {
  // Systems 5 and 6 of packet 7, system 42 of packet 9; module 12 of packet 7.
  server_.Set(1011, Answer("0005000700060007002A0009"));
  server_.Set(1021, Answer("000C0007"));
  // A system's answers are total (1041), in use (1047), borrow limit (1044), borrowed (1048) and
  // unit count (1046).
  server_.Set(1041, Number(10), 5);
  server_.Set(1047, Number(3), 5);
  server_.Set(1044, Number(6), 5);
  server_.Set(1048, Number(1), 5);
  server_.Set(1046, Number(2), 5);
  // With total and in use both 0, the last three questions are skipped for system 6 and it is not
  // stored.
  server_.Set(1041, Number(0), 6);  // no licenses: left out
  server_.Set(1047, Number(0), 6);
  server_.Set(1041, Number(2), 42);
  server_.Set(1047, Number(2), 42);
  // Modules use 1051, 1052, 1054, 1058 and 1056 for the same five values.
  server_.Set(1051, Number(4), 12);
  server_.Set(1052, Number(1), 12);
  server_.Set(1054, Number(0), 12);
  server_.Set(1058, Number(0), 12);
  server_.Set(1056, Number(9), 12);
  // These entries are placed beforehand to show that the load empties both maps; this form never
  // fills pools_.
  pools_.FindOrAdd(7);
  systems_.FindOrAdd(1, 1);

  LoadLicenseDataItemwise(server_, &names_, packets_, pools_, systems_, modules_);

  EXPECT_EQ(server_.Operations(),
            (std::vector<std::int32_t>{1011, 1021, 1041, 1047, 1044, 1048, 1046, 1041, 1047, 1041,
                                       1047, 1044, 1048, 1046, 1051, 1052, 1054, 1058, 1056}));
  // A system question carries the item id, then the packet id.
  EXPECT_EQ(server_.asked[2], (Question{1041, 5, 7, 0, 2}));
  EXPECT_TRUE(pools_.IsEmpty());
  // Systems 5 and 42 remain, and the pre-filled 1/1 is gone.
  EXPECT_EQ(systems_.GetCount(), 2u);

  LicenseItem expected;
  expected.packetId = 7;
  expected.itemId = 5;
  expected.isSystem = true;
  expected.total = 10;
  expected.inUse = 3;
  expected.borrowLimit = 6;
  expected.borrowed = 1;
  expected.unitCount = 2;
  expected.name = u"CAD Base";
  expected.packetName = u"Pool 7";  // no pool flag in this form
  ASSERT_NE(systems_.Lookup(7, 5), nullptr);
  EXPECT_EQ(*systems_.Lookup(7, 5), expected);
  EXPECT_EQ(systems_.Lookup(9, 42)->packetName, u"Office");
  EXPECT_EQ(systems_.Lookup(7, 6), nullptr);
  ASSERT_NE(modules_.Lookup(7, 12), nullptr);
  EXPECT_FALSE(modules_.Lookup(7, 12)->isSystem);
  EXPECT_EQ(modules_.Lookup(7, 12)->unitCount, 9);
}

TEST_F(LicenseDataLoaderTest, ItemwiseAnAbortKeepsOnlyAnswersFromBefore) {
  server_.Set(1011, Answer("00050007002A0009"));
  server_.Set(1021, Answer(""));
  server_.Set(1041, Number(10));
  server_.Set(1047, Number(3));
  server_.Set(1044, Number(6));
  // The sixth question, after 1011, 1021, 1041, 1047 and 1044, is the borrowed count. The borrow
  // limit answered before it is kept, borrowed stays 0, and system 42 is never asked.
  server_.AbortAtQuestion(6);  // the borrowed count of system 5
  LoadLicenseDataItemwise(server_, &names_, packets_, pools_, systems_, modules_);
  ASSERT_EQ(systems_.GetCount(), 1u);
  EXPECT_EQ(systems_.Lookup(7, 5)->borrowLimit, 6);
  EXPECT_EQ(systems_.Lookup(7, 5)->borrowed, 0);
  EXPECT_EQ(server_.asked.size(), 6u);
}

TEST(LicenseMapsTest, EntriesAreFoundByPacketAndItemAndStayInPlace) {
  CMapLicenseItemData items;
  LicenseItem* a = items.FindOrAdd(7, 5);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->packetId, 7);
  EXPECT_EQ(a->itemId, 5);
  // Pointers from FindOrAdd stay valid while the map grows by 500 entries.
  for (std::uint16_t i = 0; i < 500; ++i) items.FindOrAdd(9, i);  // growth keeps addresses
  EXPECT_EQ(items.FindOrAdd(7, 5), a);
  // The key is ordered, so packet 9 item 7 and packet 7 item 9 are different entries.
  EXPECT_NE(items.Lookup(9, 7), items.Lookup(7, 9));
  // The packet goes in the high 16 bits and the item in the low 16, so 0xFFFF and 0xFFFE give
  // 0xFFFFFFFE.
  EXPECT_EQ(CMapLicenseItemData::Key(0xFFFF, 0xFFFE), 0xFFFFFFFEu);
  EXPECT_EQ(items.GetCount(), 501u);
  items.RemoveAll();
  EXPECT_TRUE(items.IsEmpty());
  EXPECT_EQ(items.Lookup(7, 5), nullptr);
}

}  // namespace
}  // namespace zor::test
