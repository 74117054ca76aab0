// Report runs that cannot give the whole period: days the server does not deliver or whose
// day file cannot be read are named and the report is still put in place; a run whose server
// was lost, and one whose report would replace its own input, leave the earlier report.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FakeReporting.h"
#include "reporting/ReportingBase.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;

// A driver whose stream fails on some days, and which can lose its server.
class PatchyReporting : public FakeReporting {
 public:
  std::set<std::uint32_t> failingDays;
  bool abandoned = false;

  std::int32_t CollectUsage(const DateTimeValue& from, const DateTimeValue& to,
                            bool fromFiles) override {
    const std::int32_t status = FakeReporting::CollectUsage(from, to, fromFiles);
    if (!fromFiles && failingDays.count(CReportingFile::DayNumber(from)) != 0) {
      ClearEvents();
      return 1606;
    }
    return status;
  }
  bool RunAbandoned() const override { return abandoned; }
};

// 8 March 2024 10:00:00 UTC.
constexpr std::int64_t kNow = 1709892000;

class IncompleteReportTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSystemClock(&clock_); }
  void TearDown() override { SetSystemClock(nullptr); }

  // The report goes to out/report.txt; an earlier one is there.
  void Define(const std::string& body, const std::string& place = "") {
    dir.Write("out/report.txt", "earlier");
    const std::string where =
        place.empty() ? "name=\"report\" extension=\"txt\" path=\"" + dir.str() + "/out\"" : place;
    dir.Write("def.xml", "<logfile " + where + ">" + body + "</logfile>");
    engine.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
  }
  // One event of `user` at noon of each day of March 2024 given.
  void Stream(const std::vector<int>& days) {
    for (int day : days) {
      LogEvent event;
      event.user = u"u" + FromUtf8(std::to_string(day));
      event.date = FromUtf8((day < 10 ? "0" : "") + std::to_string(day) + ".03.2024");
      event.time = u"12:00:00";
      engine.streamLines.push_back(event.Line());
    }
  }
  void DayLog(int day, const std::string& name) {
    LogEvent event;
    event.user = u"u" + FromUtf8(std::to_string(day));
    event.date = FromUtf8("0" + std::to_string(day) + ".03.2024");
    dir.Write("logs/" + name, Utf16File({event.Line()}));
    engine.SetLogDirectory(FromUtf8(dir.str() + "/logs"));
  }
  std::string Earlier() const { return TempDir::Read(dir.path() / "out" / "report.txt"); }
  String Report() const { return ReadUtf16(dir.path() / "out" / "report.txt"); }
  std::vector<std::string> OutNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path() / "out")) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

  TempDir dir;
  PatchyReporting engine;

 private:
  FixedClock clock_{kNow};
};

TEST_F(IncompleteReportTest, DaysTheServerDidNotDeliverAreNamedAndTheRestIsWritten) {
  struct Row {
    const char* name;
    std::set<std::uint32_t> failing;
    const char16_t* days;  // the message's second text; empty: a complete report
    const char16_t* report;
  };
  const Row rows[] = {
      {"complete", {}, u"", u"u1\r\nu2\r\nu3\r\nu4\r\n"},
      {"one day", {20240302}, u"02.03.2024", u"u1\r\nu3\r\nu4\r\n"},
      {"a run and a day",
       {20240301, 20240302, 20240304},
       u"01.03.2024 - 02.03.2024, 04.03.2024",
       u"u3\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PatchyReporting run;
    run.failingDays = row.failing;
    engine.streamLines.clear();
    Stream({1, 2, 3, 4});
    run.streamLines = engine.streamLines;
    Define("<list><username/></list>");
    run.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
    ASSERT_TRUE(run.CreateReport(At(2024, 3, 1), At(2024, 3, 4, 23, 59, 59), false));
    EXPECT_EQ(Report(), row.report);
    ASSERT_EQ(run.messages.size(), 1u);
    if (row.failing.empty()) {
      EXPECT_EQ(run.messages[0].id, kMsgReportWritten);
    } else {
      EXPECT_EQ(run.messages[0],
                (RecordedMessage{kMsgReportIncomplete, 0, FromUtf8(dir.str() + "/out/report.txt"),
                                 row.days}));
    }
    EXPECT_EQ(run.MissingDays(),
              std::vector<std::uint32_t>(row.failing.begin(), row.failing.end()));
  }
}

TEST_F(IncompleteReportTest, DayFileThatCannotBeReadIsAMissingDay) {
  // Day 5 has its file, day 6 a folder in a day file's place, day 7 no file at all.
  DayLog(5, "Zor20240305u.rlog");
  DayLog(6, "Zor20240306.rlog");
  fs::create_directories(dir.path() / "logs" / "Zor20240306u.rlog");
  for (const char* body :
       {"<list><username/></list>",                                 // day by day
        "<list><username/></list><summary><bundle/></summary>"}) {  // the whole period at once
    SCOPED_TRACE(body);
    PatchyReporting run;
    Define(body);
    run.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
    run.SetLogDirectory(FromUtf8(dir.str() + "/logs"));
    ASSERT_TRUE(run.CreateReport(At(2024, 3, 5), At(2024, 3, 7, 23, 59, 59), true));
    // The folder is named as what it is, then the day as missing.
    EXPECT_EQ(run.MessageIds(),
              (std::vector<std::int32_t>{kMsgNotRegularFile, kMsgReportIncomplete}));
    EXPECT_EQ(run.messages.back().text2, u"06.03.2024");
    EXPECT_NE(Report().find(u"u6"), String::npos);  // the day's other file was read
  }
}

TEST_F(IncompleteReportTest, LostServerDropsTheReportWithoutAMessage) {
  Stream({1, 2});
  engine.abandoned = true;
  Define("<head><text>H</text></head><list><username/></list>");
  EXPECT_FALSE(engine.CreateReport(At(2024, 3, 1), At(2024, 3, 2, 23, 59, 59), false));
  EXPECT_TRUE(engine.messages.empty());
  EXPECT_EQ(Earlier(), "earlier");
  EXPECT_EQ(OutNames(), std::vector<std::string>{"report.txt"});
}

TEST_F(IncompleteReportTest, ReportThatWouldReplaceItsOwnInputIsNotMade) {
  DayLog(5, "Zor20240305u.rlog");
  DayLog(6, "StandbyZor20240306u.rlog");
  engine.SetStandbyLogDirectory(FromUtf8(dir.str() + "/logs"));
  const std::string logs = dir.str() + "/logs";
  struct Row {
    const char* name;
    std::string place;
    std::string file;  // below the test folder
  };
  const Row rows[] = {
      {"the definition", "name=\"def\" extension=\"xml\" path=\"" + dir.str() + "\"", "def.xml"},
      {"a day log", "name=\"Zor20240305u\" extension=\"rlog\" path=\"" + logs + "\"",
       "logs/Zor20240305u.rlog"},
      {"a standby day log by another way",
       "name=\"StandbyZor20240306u\" extension=\"rlog\" path=\"" + logs + "/../logs\"",
       "logs/StandbyZor20240306u.rlog"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Define("<list><username/></list>", row.place);
    const std::string before = TempDir::Read(dir.path() / row.file);
    engine.messages.clear();
    EXPECT_FALSE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 6, 23, 59, 59), true));
    EXPECT_EQ(engine.MessageIds(), std::vector<std::int32_t>{kMsgOutputIsInput});
    EXPECT_EQ(TempDir::Read(dir.path() / row.file), before);
  }
}

}  // namespace
}  // namespace zor::test
