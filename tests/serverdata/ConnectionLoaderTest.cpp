// The connection list of a server: records of generation 3 and records built question by
// question for the older generations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/HexText.h"
#include "serverdata/ConnectionLoader.h"
#include "serverdata/ScriptedQuestions.h"
#include "serverdata/ShownComputerName.h"

namespace zor::test {
namespace {

// Collects the ids in list order, so one comparison checks both which records were kept and their
// order.
std::vector<std::int32_t> Ids(const std::vector<_zoruserdata>& list) {
  std::vector<std::int32_t> ids;
  for (const auto& r : list) ids.push_back(r.connectionId);
  return ids;
}

std::vector<std::int32_t> Kinds(const std::vector<_zoruserdata>& list) {
  std::vector<std::int32_t> kinds;
  for (const auto& r : list) kinds.push_back(r.kind);
  return kinds;
}

class ConnectionLoaderTest : public testing::Test {
 protected:
  // Clears the full-login-name source so each test starts with the default handling of computer
  // names.
  void SetUp() override { SetFullLoginNameSource(nullptr); }

  // Clients 1001 to 1005 and monitors 1008 (this one) and 1009.
  void ScriptGeneration3() {
    server_.ownId = 1008;
    // Each id is eight hex digits, so 000003E9 is 1001 through 000003ED for 1005; 1149 lists the
    // monitors 1008 and 1009.
    server_.Set(1150, Answer("000003E9000003EA000003EB000003EC000003ED"));
    server_.Set(1149, Answer("000003F0000003F1"));
    // Fields are separated by semicolons. The fifth is the client version in hex, the eighth the
    // host id, and the trailing fields decide the kind.
    server_.Set(1171, Answer("PC1:!7;user1;App1;x;02060A5F;2.6;1.2.2023.8.0.0;HID1;0;0"), 1001);
    // Borrowing and marked: borrowing wins.
    server_.Set(1171, Answer("NB2;user2;App1;x;0;2.6;0;HID2;5.3.2023.0.0.0;3"), 1002);
    server_.Set(1171, Answer("PC3;user3;App1;x;0;2.6;0;HID3;0;1"), 1003);
    // Neither the failed question for 1004 nor the empty answer for 1005 produces a record.
    server_.Set(1171, Failure(1005), 1004);  // gone meanwhile
    server_.Set(1171, Answer(""), 1005);
    // A Set without an id answers for every id, so both monitors get this record.
    server_.Set(1172, Answer("MON1;admin;ZorMonitor x64;2.9.3;1.2.2023.8.0.0;HID8"));
  }

  ScriptedQuestions server_;
  std::vector<_zoruserdata> list_;
};

TEST_F(ConnectionLoaderTest, ClientsThenMonitorsWithTheirKinds) {
  ScriptGeneration3();
  LoadConnections(server_, list_);

  // 1004 and 1005 are missing from the list. In the kinds, 0 is a plain client, 3 borrowing, 4
  // marked, 1 this monitor (ownId) and 2 another monitor.
  EXPECT_EQ(Ids(list_), (std::vector<std::int32_t>{1001, 1002, 1003, 1008, 1009}));
  EXPECT_EQ(Kinds(list_), (std::vector<std::int32_t>{0, 3, 4, 1, 2}));
  // The list questions 1150 and 1149 come first. The five client records are asked at indexes 2 to
  // 6, so index 7 is the first monitor record.
  EXPECT_EQ(server_.asked[2], (Question{1171, 1001, 1023, 0, 512}));
  EXPECT_EQ(server_.asked[7], (Question{1172, 1008, 231, 0, 512}));
  // Stored as the server gives it; shown cut later.
  EXPECT_EQ(list_[0].computer, u"PC1:!7");
  // The version field 02060A5F is read as a hex number.
  EXPECT_EQ(list_[0].clientVersion, 0x02060A5Fu);
  EXPECT_EQ(list_[0].hostIdText, u"HID1");
  EXPECT_EQ(list_[3].program, u"ZorMonitor x64");
  EXPECT_EQ(list_[3].programVersion, u"2.9.3");
  EXPECT_EQ(list_[3].hostIdText, u"HID8");
}

TEST_F(ConnectionLoaderTest, RecordsOfTheWideVariantAreHexCoded) {
  // Operations listed here answer in the wide form, where the text fields are UTF-16 hex that the
  // loader decodes. The plain 0 and 1.0 fields still come out as given.
  server_.wideOperations = {1171};
  // A single client with id 10 and no monitors.
  server_.Set(1150, Answer("0000000A"));
  server_.Set(1149, Answer(""));
  server_.Set(1171, Answer(EncodeHexUtf16(u"PC\u00e9") + ";" + EncodeHexUtf16(u"J\u00fcrg") + ";" +
                           EncodeHexUtf16(u"App") + ";" + EncodeHexUtf16(u"x") + ";0;1.0"));
  LoadConnections(server_, list_);
  ASSERT_EQ(list_.size(), 1u);
  EXPECT_EQ(list_[0].computer, u"PC\u00e9");
  EXPECT_EQ(list_[0].user, u"J\u00fcrg");
  EXPECT_EQ(list_[0].program, u"App");
  EXPECT_EQ(list_[0].programVersion, u"1.0");
}

TEST_F(ConnectionLoaderTest, AnAbortKeepsTheRecordsAppendedSoFar) {
  ScriptGeneration3();
  // The questions run 1150, 1149, then 1001, so the fourth is 1002. No question follows the abort.
  server_.AbortAtQuestion(4);  // the record of 1002
  LoadConnections(server_, list_);
  EXPECT_EQ(Ids(list_), (std::vector<std::int32_t>{1001}));
  EXPECT_EQ(server_.asked.size(), 4u);
}

// Older servers: 1001 a client with a loan, 1002 a marked client, 1008 this monitor, 1009 and
// 1010 other monitors.
class ItemwiseTest : public ConnectionLoaderTest {
 protected:
  void Script() {
    server_.ownId = 1008;
    server_.Set(1150, Answer("000003E9000003EA000003F0000003F1000003F2"));
    // An answer set for an id overrides the general one, so only 1001 gets the computer text with
    // the suffix.
    server_.Set(1151, Answer("PC1:!7"), 1001);
    server_.Set(1151, Answer("PC2"));
    server_.Set(1152, Answer("user1"));
    // Dates read as day.month.year.hour.minute.second, so this is 1 March 2023 at 8:00.
    server_.Set(1156, Answer("1.3.2023.8.0.0"));
    // 5.3.2023 becomes a borrowedUntil of 6 March 2023.
    server_.Set(1165, Answer("5.3.2023.0.0.0"), 1001);
    server_.Set(1165, Answer(""));  // no loan: no date
    server_.Set(1153, Answer("App1"), 1001);
    server_.Set(1153, Answer("App2"), 1002);
    server_.Set(1153, Answer("ZorMonitor x64"), 1009);
    server_.Set(1153, Answer("ZorMonitor"), 1010);
    server_.Set(1154, Answer("2.6"));
    // Answering 1 to 1168 makes 1002 a marked client, kind 4.
    server_.Set(1168, Number(1), 1002);
    server_.Set(1166, Number(0));
    // The host id is written as the unsigned 32-bit value, so -1 becomes 4294967295; a 0 leaves
    // hostIdText empty.
    server_.Set(1166, Number(-1), 1002);
  }
  // Supplies this monitor's version. Its record takes 2.9.3 from here, while 1009 gets no version.
  MonitorIdentity self_{u"ZorMonitor", u"2.9.3"};
};

TEST_F(ItemwiseTest, BuildsEachRecordQuestionByQuestion) {
  Script();
  LoadConnectionsItemwise(server_, self_, list_);

  EXPECT_EQ(Ids(list_), (std::vector<std::int32_t>{1001, 1002, 1008, 1009, 1010}));
  EXPECT_EQ(Kinds(list_), (std::vector<std::int32_t>{3, 4, 1, 2, 2}));

  const _zoruserdata& loan = list_[0];
  // Unlike generation 3, the itemwise form cuts PC1:!7 to PC1 as it is read.
  EXPECT_EQ(loan.computer, u"PC1");  // cut at once
  EXPECT_EQ(loan.user, u"user1");
  EXPECT_EQ(loan.loginTime, DateTimeValue::FromParts(2023, 3, 1, 8));
  EXPECT_EQ(loan.borrowedUntil, DateTimeValue::FromParts(2023, 3, 6));  // the day after
  EXPECT_EQ(loan.program, u"App1");
  EXPECT_EQ(loan.programVersion, u"2.6");
  EXPECT_EQ(loan.hostIdText, u"");

  EXPECT_FALSE(list_[1].borrowedUntil.IsValid());
  EXPECT_EQ(list_[1].hostIdText, u"4294967295");

  EXPECT_EQ(list_[2].program, u"ZorMonitor x64");
  EXPECT_EQ(list_[2].programVersion, u"2.9.3");
  EXPECT_EQ(list_[3].program, u"ZorMonitor x64");
  EXPECT_EQ(list_[3].programVersion, u"");
  EXPECT_EQ(list_[4].program, u"ZorMonitor");

  // This monitor is not asked for its program.
  std::vector<std::int32_t> asked;
  for (const Question& q : server_.asked) {
    if (q.parameter1 == 1008) asked.push_back(q.operation);
  }
  EXPECT_EQ(asked, (std::vector<std::int32_t>{1151, 1152, 1156, 1165, 1166}));
}

TEST_F(ItemwiseTest, TheFullLoginNameSwitchKeepsTheComputerWhole) {
  Script();
  // A source returning 1 turns the switch on, and it is cleared right after the load.
  SetFullLoginNameSource([]() -> std::int32_t { return 1; });
  LoadConnectionsItemwise(server_, self_, list_);
  SetFullLoginNameSource(nullptr);
  EXPECT_EQ(list_.at(0).computer, u"PC1:!7");
}

TEST_F(ItemwiseTest, AnAbortDropsTheRecordBeingBuilt) {
  Script();
  // 1150, then seven questions for 1001, then the computer and user of 1002.
  server_.AbortAtQuestion(10);
  LoadConnectionsItemwise(server_, self_, list_);
  EXPECT_EQ(Ids(list_), (std::vector<std::int32_t>{1001}));
  // The questions stop at the abort, and 1002, whose computer and user were already answered, is
  // not appended.
  EXPECT_EQ(server_.asked.size(), 10u);
}

}  // namespace
}  // namespace zor::test
