// Report runs through a fake driver: the file written byte for byte, the order of head and
// sections, the collecting per day or for the whole range, and the messages of every outcome.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeReporting.h"
#include "platform/HostAccount.h"
#include "reporting/ReportDateFormat.h"
#include "reporting/ReportingBase.h"

namespace zor::test {
namespace {

// 6 March 2024 10:00:00 UTC.
constexpr std::int64_t kNow = 1709719200;

// Each test runs one FakeReporting engine in a temporary folder. SetUp installs clock_ as the
// system clock so every report is made at kNow, and TearDown removes it so no later test reads a
// clock destroyed with the fixture.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSystemClock(&clock_); }
  void TearDown() override { SetSystemClock(nullptr); }

  // A definition whose report goes to out/report.txt below the test folder.
  void Define(const std::string& body, const std::string& attributes = "") {
    // The body goes inside a logfile element whose report is out/report.txt. The attributes are
    // pasted into the start tag, so each must begin with a space. A second call overwrites
    // def.xml, which other FakeReporting objects pointed at it also read.
    const auto path =
        dir.Write("def.xml", "<logfile name=\"report\" extension=\"txt\" path=\"" + dir.str() +
                                 "/out\"" + attributes + ">" + body + "</logfile>");
    engine.SetDefinitionFile(FromUtf8(path.string()));
  }
  // Only this engine is pointed at the folder; other engines must be pointed there themselves.
  void WriteLog(const std::string& name, const std::vector<String>& lines) {
    dir.Write("logs/" + name, Utf16File(lines));
    engine.SetLogDirectory(FromUtf8(dir.str() + "/logs"));
  }
  String ReportPath() const { return FromUtf8(dir.str() + "/out/report.txt"); }
  bool ReportExists() const { return std::filesystem::exists(dir.path() / "out" / "report.txt"); }
  String Report() const { return ReadUtf16(dir.path() / "out" / "report.txt"); }

  TempDir dir;
  FakeReporting engine;

 private:
  FixedClock clock_{kNow};
};

// %DATE in the head is the report's own date, kNow, not the period. Action 20 is written as OUT,
// and datetime joins the date and time formats with a space. The loop below turns the expected
// text into the UTF-16 little-endian bytes the file holds: each character, then a zero byte.
TEST_F(ReportTest, WorkedExampleByteForByte) {
  Define(
      "<head><text>Usage %DATE</text></head>"
      "<list><username header=\"User\"/><action header=\"Action\"/>"
      "<datetime header=\"Time\"/></list>",
      " separator=\"semicolon\" date=\"%d.%m.%Y\" time=\"%H:%M:%S\"");
  LogEvent event;
  event.user = u"user1";
  event.action = 20;
  WriteLog("Zor20240305u.rlog", {event.Line()});

  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), true));
  const std::string expected =
      "Usage 06.03.2024\r\nUser;Action;Time\r\nuser1;OUT;05.03.2024 08:07:09\r\n";
  std::string bytes;
  for (char c : expected) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  EXPECT_EQ(TempDir::Read(dir.path() / "out" / "report.txt"), bytes);
  // A finished run records one message, 422, with code 0 and the report path.
  EXPECT_EQ(engine.messages, (std::vector<RecordedMessage>{{422, 0, ReportPath(), u""}}));
  EXPECT_TRUE(engine.usageCalls.empty());  // per-day writing reads the day files itself
}

TEST_F(ReportTest, DefinitionFailuresStopBeforeAnyFile) {
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    bool named = true;
    std::int32_t message;
    bool fifo = false;  // a FIFO in the definition's place, refused without waiting for a writer
  };
  const Case cases[] = {
      {"unnamed", "", false, 410},
      {"fifo", "", true, 430, true},
      {"missing", "", true, 415},
      {"damaged", "<logfile><list></logfile>", true, 419},
      {"bad date", "<logfile date=\"Date %d\"><head><text>x</text></head></logfile>", true, 440},
      {"bad column", "<logfile><list><datetime format=\"%Y %e\"/></list></logfile>", true, 440},
  };
  // Each case runs twice. A silent run records nothing; a loud one records exactly one message
  // whose first text is the definition path, or empty when none was named. No case asks for any
  // usage.
  for (const Case& c : cases) {
    for (const bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (silent ? " silent" : ""));
      FakeReporting run;
      run.SetDriverContext(silent, nullptr, nullptr);
      const auto path = dir.path() / (std::string(c.name) + ".xml");
      // Empty content writes no file, which is how missing, unnamed and fifo start.
      if (!c.content.empty()) dir.Write(path.filename().string(), c.content);
      // The FIFO made on the first pass is still there on the second, so mkfifo runs once per
      // case.
      if (c.fifo && !std::filesystem::exists(path)) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      }
      if (c.named) run.SetDefinitionFile(FromUtf8(path.string()));
      EXPECT_FALSE(run.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true));
      if (silent) {
        EXPECT_TRUE(run.messages.empty());
      } else {
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0].id, c.message);
        EXPECT_EQ(run.messages[0].text1, c.named ? FromUtf8(path.string()) : String());
      }
      EXPECT_TRUE(run.usageCalls.empty());
    }
  }
}

TEST_F(ReportTest, DefinitionWithNothingToWrite) {
  // With an empty body the run still succeeds, gives message 420 and leaves no report file.
  Define("");
  EXPECT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true));
  EXPECT_EQ(engine.MessageIds(), std::vector<std::int32_t>{420});
  EXPECT_FALSE(ReportExists());
}

TEST_F(ReportTest, HeadOnlyWritesItsLinesWithoutCollecting) {
  Define(
      "<head><linespacing>2</linespacing><text>A %TZONE</text><text></text>"
      "<text>%ZOR_LICENSEENDDATE</text></head>");
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true));
  // linespacing 2 writes two empty lines first, %TZONE gives UTC, the empty text element writes no
  // line, and with the fake's default facts the end date is written as -.
  EXPECT_EQ(Report(), u"\r\n\r\nA UTC\r\n-\r\n");
  EXPECT_TRUE(engine.usageCalls.empty());
  EXPECT_EQ(engine.fetchServerInfoCalls, 1);  // the end date is a server fact
  EXPECT_EQ(engine.MessageIds(), std::vector<std::int32_t>{422});
}

TEST_F(ReportTest, HeadPlaceholders) {
  Define(
      "<head><text>Rep (%DATE %TIME %TZONE) %ZOR_VERSION/%ZOR_LICENSESERIALNUMBER/"
      "%ZOR_DONGLESERIALNUMBER/%ZOR_LICENSEENDDATE %ZOR_LICENSEENDDATE %DATEX 100%</text>"
      "</head>",
      " date=\"%d.%m.%Y\" time=\"%H:%M\"");
  engine.facts.version = u"V9";
  engine.facts.licenseSerialNumber = u"L1";
  engine.facts.dongleSerialNumber = u"D2";
  engine.facts.licenseEndDate = At(2025, 1, 31);
  engine.facts.fetched = true;
  // %DATE and both end dates use the date format, and %TIME uses the time format, giving 10:00
  // from kNow. %DATEX is replaced even though letters follow, and the trailing lone % stays.
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true));
  EXPECT_EQ(Report(),
            u"Rep (06.03.2024 10:00 UTC) V9/L1/D2/31.01.2025 31.01.2025 06.03.2024X 100%\r\n");

  // Without formats the report time is written twice in the default date text; an invalid end
  // date gives the driver's text.
  Define("<head><text>Rep (%DATE %TIME %TZONE) %ZOR_LICENSEENDDATE</text></head>");
  engine.facts.licenseEndDate = DateTimeValue();
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true));
  const String now = DefaultDateText(At(2024, 3, 6, 10, 0, 0));
  EXPECT_EQ(Report(), u"Rep (" + now + u" " + now + u" UTC) unlimited\r\n");
}

// The account and DNS domain are the test's own; the computer name and session are fixed.
class NamedHost : public platform::HostAccount {
 public:
  NamedHost(std::u16string account, std::u16string dns) : account_(account), dns_(dns) {}
  std::u16string SamUserName() override { return account_; }
  std::u16string ComputerName() override { return u"pc"; }
  std::u16string DnsDomain() override { return dns_; }
  std::uint32_t SessionNumber() override { return 0; }

 private:
  std::u16string account_;
  std::u16string dns_;
};

TEST_F(ReportTest, CreatorName) {
  struct Case {
    const char16_t* account;
    const char16_t* dns;
    const char16_t* name;
  };
  const Case cases[] = {{u"CORP\\anna", u"corp.local", u"anna.corp.local"},
                        {u"CORP\\anna", u"", u"CORP\\anna"},
                        {u"anna", u"", u"anna"},
                        {u"", u"", u"???"}};
  Define("<head><text>by %CREATORNAME</text></head>");
  for (const Case& c : cases) {
    NamedHost host(c.account, c.dns);
    platform::SetSystemHostAccount(&host);
    FakeReporting run;
    run.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
    const bool ok = run.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true);
    // The host is reset before asserting, so a failed ASSERT does not leave this stack object
    // installed for later tests.
    platform::SetSystemHostAccount(nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Report(), u"by " + String(c.name) + u"\r\n");
  }
}

TEST_F(ReportTest, ReportThatCannotBeWrittenIsNotReportedAsWritten) {
  dir.Write("out/report.txt", "earlier");
  Define("<head><text>x</text></head>");
  // Files may not grow beyond two bytes: the write fails as on a full disk.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the
  // process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = engine.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit and the handler are both put back before any check, so test output and later tests
  // can write again.
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(engine.messages, (std::vector<RecordedMessage>{{417, EFBIG, ReportPath(), u""}}));
  EXPECT_EQ(TempDir::Read(dir.path() / "out" / "report.txt"), "earlier");
}

// A section of both kinds (a list "all", a summary without a value) is one of the present
// state: it does not have the log read, so offline it stays empty.
TEST_F(ReportTest, SectionOfBothKindsShowsThePresentState) {
  // With value all a list becomes the present-state kind: the section set is kListOfPresent, no
  // usage is asked for, and the logged user never appears.
  Define("<list value=\"all\"><username header=\"User\"/></list>");
  CReportUser present;
  present.userId = 3;
  present.user = u"present";
  present.systems.push_back({12, 10, 0, 4, 0, 0, 1});
  engine.presentUsers.push_back(present);
  LogEvent logged;
  logged.user = u"logged";
  logged.bundle = u"Lab";
  WriteLog("Zor20240305u.rlog", {logged.Line()});
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), true));
  EXPECT_EQ(engine.SectionSet(), CReportingBase::kListOfPresent);
  EXPECT_TRUE(engine.usageCalls.empty());
  EXPECT_EQ(Report(), u"User\r\npresent\r\n");

  // With no server at all there is no present state.
  Define("<summary><bundle/><totalinuse/></summary>");
  FakeReporting offline;
  offline.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
  offline.SetLogDirectory(FromUtf8(dir.str() + "/logs"));
  ASSERT_TRUE(offline.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), true));
  // The offline engine has no present users, so the summary writes nothing and the report file is
  // empty.
  EXPECT_EQ(offline.SectionSet(), CReportingBase::kSummaryOfPresent);
  EXPECT_TRUE(offline.usageCalls.empty());
  EXPECT_EQ(Report(), u"");
}

// Beside a section that has the log read, a summary of both kinds also sums up every event of
// the log, also those the list leaves out by name; without one, the present users of a list are
// no events of the log for it.
TEST_F(ReportTest, SummaryOfBothKindsTakesTheLogOnlyWhereItWasRead) {
  // This one present packet gives the first run's last summary row, Lab;3.
  CReportPacket lab;
  lab.number = 1;
  lab.name = u"Lab";
  lab.systems = {{12, 5, 0, 3, 0, 0, 0}};
  LogEvent anna;
  anna.user = u"anna";
  anna.bundle = u"Lab";
  LogEvent bert = anna;
  bert.id = 2;
  bert.user = u"bert";
  WriteLog("Zor20240305u.rlog", {anna.Line(), bert.Line()});

  Define("<list><username value=\"^anna$\"/></list><summary><bundle/><totalinuse/></summary>",
         " separator=\"semicolon\"");
  engine.presentPackets = {lab};
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), true));
  // The list keeps only anna, yet the summary writes a Lab row of ~4 for each of the two logged
  // events, bert's included, and then the present-state row Lab;3.
  EXPECT_EQ(Report(), u"anna\r\nLab;~4\r\nLab;~4\r\nLab;3\r\n");

  // A current list reads only the present state, so no usage is asked for and the summary takes
  // just the present packet.
  Define("<list value=\"current\"><username/></list><summary><bundle/><totalinuse/></summary>",
         " separator=\"semicolon\"");
  FakeReporting present;
  present.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
  present.SetLogDirectory(FromUtf8(dir.str() + "/logs"));
  present.presentPackets = {lab};
  CReportUser user;
  user.userId = 3;
  user.user = u"carl";
  user.bundle = u"Lab";
  user.systems.push_back({12, 5, 0, 3, 0, 0, 1});
  present.presentUsers.push_back(user);
  ASSERT_TRUE(present.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), true));
  EXPECT_TRUE(present.usageCalls.empty());
  EXPECT_EQ(present.MessageIds(), std::vector<std::int32_t>{422});
  EXPECT_EQ(Report(), u"carl\r\nLab;3\r\n");
}

TEST_F(ReportTest, FileNamePlaceholdersInUtcAndLocalTime) {
  // FF parts come from the period's start, FT parts from its end, and FN day and hour from now. In
  // UTC the start at 23:30 on 5 March, the end at 01:02:03 and now at 10:00 on 6 March give
  // 20240305, 010203 and 0610.
  dir.Write("def.xml",
            "<logfile name=\"r%FFYEAR%FFMONTH%FFDAY-%FTHOUR%FTMINUTE%FTSECOND-%FNDAY%FNHOUR\" "
            "extension=\"txt\" path=\"" +
                dir.str() +
                "/%FFYEAR\"><head><text>x</text></head>"
                "</logfile>");
  engine.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5, 23, 30, 0), At(2024, 3, 6, 1, 2, 3), true));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "2024" / "r20240305-010203-0610.txt"));

  // Five hours behind UTC, no daylight saving.
  const char* oldTz = std::getenv("TZ");
  // The old TZ is copied because setenv may replace the text oldTz points at; afterwards oldTz
  // only tells whether a value existed.
  const std::string saved = oldTz ? oldTz : "";
  ::setenv("TZ", "EST5", 1);
  ::tzset();
  FakeReporting local;
  // Five hours behind UTC, the start is 18:30 on 5 March, the end 20:02:03 on 5 March and now
  // 05:00 on 6 March, so the name ends in 20240305-200203-0605.
  local.SetUtc(false);
  local.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
  EXPECT_TRUE(local.CreateReport(At(2024, 3, 5, 23, 30, 0), At(2024, 3, 6, 1, 2, 3), true));
  if (oldTz) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "2024" / "r20240305-200203-0605.txt"));
}

TEST_F(ReportTest, ReportFileThatCannotBeMadeOrOpened) {
  // The report path names an existing directory.
  std::filesystem::create_directories(dir.path() / "out" / "report.txt");
  Define("<head><text>x</text></head>");
  // A directory in the report's place fails with 417, a nonzero code and the report path.
  EXPECT_FALSE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true));
  ASSERT_EQ(engine.messages.size(), 1u);
  EXPECT_EQ(engine.messages[0].id, 417);
  EXPECT_NE(engine.messages[0].code, 0);
  EXPECT_EQ(engine.messages[0].text1, ReportPath());

  // The report's folder lies below a plain file.
  dir.Write("blocker", "x");
  dir.Write("def2.xml", "<logfile name=\"r\" extension=\"txt\" path=\"" + dir.str() +
                            "/blocker/sub\"><head><text>x</text></head></logfile>");
  FakeReporting second;
  second.SetDefinitionFile(FromUtf8(dir.str() + "/def2.xml"));
  EXPECT_FALSE(second.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true));
  // A folder that cannot be made gives 1324, naming the folder with a trailing slash.
  EXPECT_EQ(second.MessageIds(), std::vector<std::int32_t>{1324});
  EXPECT_EQ(second.messages[0].text1, FromUtf8(dir.str() + "/blocker/sub/"));
}

TEST_F(ReportTest, TwoLogListsBothWriteTheirRowsUnderOneHeading) {
  Define("<list><username header=\"User\"/></list><list><eventid header=\"Id\"/></list>");
  LogEvent a;
  a.id = 11;
  a.user = u"anna";
  WriteLog("Zor20240305u.rlog", {a.Line()});
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 0, 0), true));
  EXPECT_EQ(engine.SectionSet(), CReportingBase::kListFromLog);
  // Only the first list's heading is written; the second list's Id header never appears, and its
  // row 11 follows anna.
  EXPECT_EQ(Report(), u"User\r\nanna\r\n11\r\n");
}

TEST_F(ReportTest, PerDayFromFilesWritesTheHeadingOnceAndEveryDay) {
  Define(
      "<head><text>H</text></head><list><text>Events</text><username header=\"User\"/>"
      "<datetime header=\"When\" format=\"%d %H:%M\"/></list>");
  LogEvent a;
  a.user = u"anna";
  a.date = u"05.03.2024";
  a.time = u"23:00:00";
  LogEvent b = a;
  b.user = u"bert";
  b.date = u"07.03.2024";
  b.time = u"01:00:00";
  LogEvent late = b;
  late.user = u"carl";
  late.time = u"03:00:00";
  WriteLog("Zor20240305.rlog", {a.Line()});
  WriteLog("Zor20240307u.rlog", {b.Line(), late.Line()});
  // The period runs from noon on 5 March to 02:00 on 7 March. Anna at 23:00 and bert at 01:00 fall
  // inside; carl at 03:00 is after To and is left out. Both file names are read, with and without
  // the u, the day with no file causes no failure, and the heading lines appear once.
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5, 12, 0, 0), At(2024, 3, 7, 2, 0, 0), true));
  EXPECT_EQ(Report(), u"H\r\nEvents\r\nUser\tWhen\r\nanna\t05 23:00\r\nbert\t07 01:00\r\n");
  EXPECT_EQ(engine.MessageIds(), std::vector<std::int32_t>{422});
}

TEST_F(ReportTest, PerDayFromTheServerEndsTheLastDayAtTo) {
  Define("<list><username/><datetime format=\"%d %H\"/></list>");
  for (const auto& [user, date, time] : {std::tuple{u"anna", u"05.03.2024", u"10:00:00"},
                                         std::tuple{u"bert", u"06.03.2024", u"11:00:00"},
                                         std::tuple{u"carl", u"06.03.2024", u"13:00:00"}}) {
    LogEvent event;
    event.user = user;
    event.date = date;
    event.time = time;
    engine.streamLines.push_back(event.Line());
  }
  // From the server there is one usage call per day: the first day runs from the start to
  // 23:59:59, the last from midnight to To, so carl at 13:00, after 12:00, is left out.
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5, 9, 0, 0), At(2024, 3, 6, 12, 0, 0), false));
  ASSERT_EQ(engine.usageCalls.size(), 2u);
  EXPECT_EQ(engine.usageCalls[0],
            std::make_pair(At(2024, 3, 5, 9, 0, 0), At(2024, 3, 5, 23, 59, 59)));
  EXPECT_EQ(engine.usageCalls[1], std::make_pair(At(2024, 3, 6), At(2024, 3, 6, 12, 0, 0)));
  EXPECT_EQ(Report(), u"anna\t05 10\r\nbert\t06 11\r\n");

  // Every day failing: the first failure fails the run.
  FakeReporting failing;
  failing.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
  failing.streamStatus = 1234;
  // Both days are still asked for, but the run records the single message 423.
  EXPECT_FALSE(failing.CreateReport(At(2024, 3, 5), At(2024, 3, 6), false));
  EXPECT_EQ(failing.usageCalls.size(), 2u);
  EXPECT_EQ(failing.MessageIds(), std::vector<std::int32_t>{423});
}

TEST_F(ReportTest, WholeRangeShowsPresentUsersAndTheLogsEvents) {
  Define(
      "<list value=\"all\"><username header=\"User\"/><action/></list>"
      "<summary value=\"action\"><bundle/><totalinuse/></summary>");
  CReportUser present;
  present.userId = 3;
  present.user = u"present";
  present.action = 10;
  present.timestamp = At(2024, 3, 6, 9, 0, 0);
  present.systems.push_back({12, 10, 0, 4, 0, 0, 1});
  engine.presentUsers.push_back(present);
  LogEvent logged;
  logged.user = u"logged";
  logged.action = 20;
  logged.bundle = u"B1";
  WriteLog("Zor20240305u.rlog", {logged.Line()});

  // Whole-range collecting asks for the present users once and the usage once, even with day
  // files. The present user comes first as IN, then the logged event as OUT, and the summary sums
  // only the logged bundle B1.
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), true));
  EXPECT_EQ(engine.collectCurrentUsersCalls, 1);
  EXPECT_EQ(engine.usageCalls.size(), 1u);
  EXPECT_EQ(Report(), u"User\r\npresent\tIN\r\nlogged\tOUT\r\nB1\t~4\r\n");
}

TEST_F(ReportTest, DeferredCellsOfListRows) {
  Define(
      "<list><username/><module/><state/><totalissued/><totalinuse/><totalfree/>"
      "<totalchanging/></list>",
      " separator=\"semicolon\"");
  LogEvent server;  // not tied to a connection
  server.id = 1;
  server.user = u"server";
  server.userId = 0;
  server.action = 100;
  LogEvent empty;  // no entries
  empty.id = 2;
  empty.user = u"empty";
  empty.systems = u"";
  LogEvent failed;  // module 3 failed
  failed.id = 3;
  failed.user = u"failed";
  failed.status = u"1403!1/3";
  failed.systems = u"0/1/1/0/0,12/10/4/0/0/0/2";
  failed.modules = u"3/4/4/0/0/0/0";
  engine.streamLines = {server.Line(), empty.Line(), failed.Line()};
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 0, 0), false));
  // The server event gets a blank cell for each column after the name, and the event without
  // entries gives no row. The failed event gives a Sys12 row, issued 10 and in use 4 so free 6,
  // and a Mod3 row whose state carries the failure text.
  EXPECT_EQ(Report(),
            u"server; ; ; ; ; ; \r\n"
            u"failed;Sys12;OK;10;4;6;2\r\n"
            u"failed;Mod3;FAILURE [QAV14.03]: Unknown;4;4;0;0\r\n");
}

TEST_F(ReportTest, CountsOfEventTotalsAndTheirFilters) {
  struct Case {
    const char* name;
    const char16_t* pool;
    const char16_t* systems;
    const char* filters;
    const char16_t* line;  // empty: no line
  };
  // Non-pool totals carry a ~ and pool totals do not. Free is issued minus in use but not below 0,
  // as over used shows. A filter that does not match drops the whole row: free ~6 lies outside
  // 0-5, so that case writes nothing, while ^~1 matches ~10.
  const Case cases[] = {
      {"non-pool", u"0", u"1/10/4/0/0/0/-1,2/7/0/0/0", "", u"~10;~4;~6;-"},
      {"all used", u"0", u"1/4/4/0/0", "", u"~4;~4;0;-"},
      {"over used", u"0", u"1/4/5/0/0", "", u"~4;~5;0;-"},
      {"nothing", u"0", u"", "", u"0;0;0;-"},
      {"pool", u"1", u"1/5/1/0/0,2/3/0/0/0,3/4/0/0/0", "", u"3;1;2;-"},
      {"changing pattern", u"0", u"1/10/4/0/0", " totalchanging value=\"^-$\"", u"~10;~4;~6;-"},
      {"changing numeric", u"0", u"1/10/4/0/0", " totalchanging intvalue=\"5\"", u"~10;~4;~6;-"},
      {"free numeric", u"0", u"1/10/4/0/0", " totalfree intvalue=\"0-5\"", u""},
      {"issued pattern", u"0", u"1/10/4/0/0", " totalissued value=\"^~1\"", u"~10;~4;~6;-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string columns = "<totalissued/><totalinuse/><totalfree/><totalchanging/>";
    // A filter starts with a space, and its first word names the column whose tag is swapped for
    // one carrying the filter. kind.size() + 3 covers the opening bracket, the name and the
    // closing slash and bracket, so for totalfree the 12 characters of <totalfree/> are replaced.
    if (*c.filters != 0) {
      const std::string filter(c.filters + 1);
      const std::string kind = filter.substr(0, filter.find(' '));
      const std::size_t at = columns.find("<" + kind + "/>");
      columns.replace(at, kind.size() + 3, "<" + filter + "/>");
    }
    Define("<list>" + columns + "</list>", " separator=\"semicolon\"");
    FakeReporting run;
    run.SetDefinitionFile(FromUtf8(dir.str() + "/def.xml"));
    LogEvent event;
    event.pool = c.pool;
    event.systems = c.systems;
    run.streamLines = {event.Line()};
    ASSERT_TRUE(run.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 0, 0), false));
    // An empty expected line means the report file is left empty.
    EXPECT_EQ(Report(), *c.line == 0 ? String() : String(c.line) + u"\r\n");
  }
}

TEST_F(ReportTest, ListCellsAndFilters) {
  Define(
      "<list><username format=\"%USER@%DOMAIN\"/><usercomputer/><userid/><userhostid/>"
      "<eventid/><bundle/><logfrom/><singlelog/><actiontime format=\"%H:%M\"/>"
      "<expiretime format=\"%d.%m\"/><action value=\"^(in|borrow)\"/><datetime skip=\"true\"/>"
      "</list>",
      " separator=\"semicolon\"");
  LogEvent in;
  in.id = 5;
  in.user = u"CORP\\anna:2";
  in.domain = u"CORP";
  in.computer = u"pc7.CORP";
  in.userId = -1;
  in.bundle = u"B%3";
  in.dateGroup = u"1/5.3.2024.9.30.0/0/31.12.2024.0.0.0";
  LogEvent out = in;
  out.id = 6;
  out.action = 20;
  LogEvent borrow = in;
  borrow.id = 7;
  borrow.action = 30;
  borrow.user = u"%USER%DOMAIN";
  borrow.dateGroup = u"";
  engine.streamLines = {in.Line(), out.Line(), borrow.Line()};
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 0, 0), false));
  // The in event takes action time 09:30 and expiry 31.12 from its dateGroup. The borrow has none,
  // so it shows its event time 08:07 and - for expiry and single log, and the placeholders in its
  // name are not expanded again.
  EXPECT_EQ(Report(),
            u"anna@CORP;pc7;4294967295;HOST;5;B%3;ZOR-Primary;Yes;09:30;31.12;IN\r\n"
            u"%USER%DOMAIN@CORP;pc7;4294967295;HOST;7;B%3;ZOR-Primary;-;08:07;-;BORROW\r\n");
}

TEST_F(ReportTest, SummariesFromTheLogAndOfThePresentState) {
  Define(
      "<summary value=\"all\"><bundle header=\"Bundle\"/><datetime format=\"%d.%m\"/>"
      "<logfrom/><singlelog/><totalinuse/><username/></summary>"
      "<defaultbundle_summary value=\"all\"><module header=\"Item\" value=\"^Sys\"/>"
      "<totalissued/></defaultbundle_summary>"
      // A list that writes nothing has the log read for the summaries of both kinds.
      "<list><eventid intvalue=\"0\"/></list>",
      " separator=\"semicolon\"");
  // The tests set only role 2, and the present-state rows then write ZOR-Standby where the log
  // rows write ZOR-Primary.
  engine.role = 2;
  CReportPacket p0;
  p0.number = 0;
  p0.systems = {{12, 5, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}};
  p0.modules = {{3, 2, 0, 0, 0, 0, 0}};
  CReportPacket p1;
  p1.number = 1;
  p1.name = u"Lab";
  p1.systems = {{12, 5, 0, 1, 0, 0, 0}, {13, 7, 0, 2, 0, 0, 0}};
  engine.presentPackets = {p0, p1};
  LogEvent inBundle;
  inBundle.bundle = u"Lab";
  inBundle.dateGroup = u"2";
  LogEvent inDefault;
  inDefault.id = 2;
  inDefault.systems = u"12/6/2/0/0,0/1/1/0/0";
  inDefault.modules = u"3/2/0/0/0";
  LogEvent start;
  start.id = 3;
  start.action = 100;
  start.bundle = u"Lab";
  WriteLog("Zor20240305u.rlog", {inBundle.Line(), inDefault.Line(), start.Line()});
  ASSERT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 0, 0), true));
  // Each summary writes its log rows first, then its present-state rows, whose date is now, 06.03.
  // The defaultbundle summary keeps only items matching ^Sys: Sys12 6 and Sys0 1 from the log,
  // then Sys12 5 and Sys0 1 from packet 0.
  EXPECT_EQ(Report(),
            u"Bundle\r\n"
            u"Lab;05.03;ZOR-Primary;No;~4\r\n"  // from the log
            u"Lab;06.03;ZOR-Standby;Yes;3\r\n"  // of the present state
            u"Item\r\n"
            u"Sys12;6\r\n"
            u"Sys0;1\r\n"
            u"Sys12;5\r\n"
            u"Sys0;1\r\n");
  // The present packets are fetched once, though both summaries use them.
  EXPECT_EQ(engine.collectAllPacketsCalls, 1);
}

TEST_F(ReportTest, LogThatCannotBeReadLeavesTheEarlierReport) {
  dir.Write("out/report.txt", "earlier");
  Define("<head><text>H</text></head><list><username/></list><summary><bundle/></summary>");
  // No log folder set.
  EXPECT_FALSE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true));
  // Without a log folder the run fails before the report is replaced. It records one message, 423,
  // holding the period's start and end in the default date text.
  EXPECT_EQ(TempDir::Read(dir.path() / "out" / "report.txt"), "earlier");
  ASSERT_EQ(engine.MessageIds(), std::vector<std::int32_t>{423});
  EXPECT_EQ(engine.messages[0].text1, DefaultDateText(At(2024, 3, 5)));
  EXPECT_EQ(engine.messages[0].text2, DefaultDateText(At(2024, 3, 6)));
}

TEST_F(ReportTest, FailedPresentCollectionIsReportedAfterTheReport) {
  Define("<list value=\"current\"><username/></list>");
  engine.presentStatus = 1403;
  CReportUser present;
  present.userId = 3;
  present.user = u"present";
  present.systems.push_back({12, 10, 0, 4, 0, 0, 1});
  engine.presentUsers.push_back(present);
  // A failed present collection does not fail the run: the report is written from the users
  // returned, and 1403 follows the report's 422.
  EXPECT_TRUE(engine.CreateReport(At(2024, 3, 5), At(2024, 3, 6), true));
  EXPECT_EQ(Report(), u"present\r\n");
  EXPECT_EQ(engine.MessageIds(), (std::vector<std::int32_t>{422, 1403}));
  EXPECT_TRUE(engine.usageCalls.empty());
}

// Lines read from a day file are taken apart only as far as the report needs them; the same
// lines parsed whole from the server's stream must give the same report, whichever columns and
// filters the definition has and in whatever order.
TEST_F(ReportTest, DayFilesGiveTheReportTheStreamGives) {
  std::vector<String> lines;
  // Numbers each event by its position, starting at 1, so ids follow file order.
  auto add = [&lines](LogEvent e) {
    e.id = static_cast<int>(lines.size()) + 1;
    lines.push_back(e.Line());
  };
  LogEvent start;
  start.user = u"SYSTEM";
  start.computer = u"srv";
  start.userId = 0;
  start.action = 100;
  start.systems.clear();
  start.time = u"08:00:00";
  // The server starts after an event: from then on a borrow repeated within its minute is
  // dropped, by the borrow's action time.
  add(LogEvent());
  add(start);
  // Anna's two borrows share the action time 08:03 in their dateGroup, so the one logged at
  // 08:04:30 repeats within that minute. Carl's line comes after it in the file but carries an
  // earlier time.
  const struct {
    const char16_t* user;
    const char16_t* time;
    int action;
    const char16_t* status;
    const char16_t* pool;
    const char16_t* bundle;
    const char16_t* systems;
    const char16_t* modules;
    const char16_t* dateGroup;
  } rows[] = {
      {u"anna", u"08:01:00", 20, u"0", u"0", u"Pool A", u"12/10/4/0/0/-1/-1", u"",
       u"2/5.3.2024.8.1.0/0/0"},
      {u"bert", u"08:02:00", 20, u"1203!0/12;admin;x;77", u"1,3", u"", u"12/10/5/0/0",
       u"30/2/1/0/0", u"1/5.3.2024.8.2.0/5.3.2024.9.0.0/6.3.2024.0.0.0"},
      {u"anna", u"08:03:00", 30, u"0", u"0", u"Pool A", u"12/10/6/2/1", u"",
       u"1/5.3.2024.8.3.0/0/7.3.2024.0.0.0"},
      {u"anna", u"08:04:30", 30, u"0", u"0", u"Pool A", u"12/10/6/2/1", u"",
       u"1/5.3.2024.8.3.0/0/7.3.2024.0.0.0"},
      {u"carl", u"08:04:00", 10, u"0!1/31", u"1", u"Pool B", u"12/10/5/0/0,13/1/1/0/0",
       u"31/4/2/0/0", u""},
      {u"anna", u"08:05:00", 10, u"0", u"0", u"Pool A", u"12/10/4/0/0", u"", u"0"},
  };
  for (const auto& row : rows) {
    LogEvent e;
    e.user = row.user;
    e.time = row.time;
    e.action = row.action;
    e.status = row.status;
    e.pool = row.pool;
    e.bundle = row.bundle;
    e.systems = row.systems;
    e.modules = row.modules;
    e.dateGroup = row.dateGroup;
    add(e);
  }

  const struct {
    const char* name;
    const char* body;
    const char* attributes;
  } definitions[] = {
      {"filters on late fields first",
       "<list><action value=\"OUT\"/><username/><bundle/><module/><state/><totalinuse/></list>",
       ""},
      {"early filter, then late columns",
       "<list><username value=\"^a\"/><bundle value=\"pool\"/><actiontime/><expiretime/>"
       "<singlelog/><totalissued/></list>",
       " sortorigin=\"False\""},
      {"numeric filters on late fields",
       "<list><singlelog intvalue=\"1\"/><usercomputer/><action/><state intvalue=\"1203\"/>"
       "<module/></list><list><username/><module intvalue=\"13-31\"/><totalborrowed/></list>",
       " sortorigin=\"True\""},
      {"summaries",
       "<summary value=\"action\"><bundle/><module/><totalinuse/></summary>"
       "<summary value=\"action\"><module/><totalissued/></summary>",
       ""},
  };
  // Each definition runs once from the day files and once from the stream over the same lines, and
  // the two reports must match.
  for (const auto& definition : definitions) {
    SCOPED_TRACE(definition.name);
    const DateTimeValue from = At(2024, 3, 5);
    const DateTimeValue to = At(2024, 3, 5, 23, 59, 59);
    Define(definition.body, definition.attributes);
    FakeReporting fromFiles;
    fromFiles.SetDefinitionFile(FromUtf8((dir.path() / "def.xml").string()));
    // The log is rewritten on every pass, beside the definition, so each engine reads this pass's
    // files.
    WriteLog("Zor20240305u.rlog", lines);
    fromFiles.SetLogDirectory(FromUtf8(dir.str() + "/logs"));
    ASSERT_TRUE(fromFiles.CreateReport(from, to, true));
    const String filesReport = Report();
    FakeReporting fromStream;
    fromStream.SetDefinitionFile(FromUtf8((dir.path() / "def.xml").string()));
    fromStream.streamLines = lines;
    ASSERT_TRUE(fromStream.CreateReport(from, to, false));
    EXPECT_EQ(filesReport, Report());
    // Requiring at least three lines keeps two empty reports from passing the comparison.
    EXPECT_GE(std::count(filesReport.begin(), filesReport.end(), u'\n'), 3) << ToUtf8(filesReport);
  }
}

// Events that every list filters out by name are left out while the log is read; they still
// count as come, so a server start behind them makes a repeated borrow drop, and a list without
// a name filter keeps every event.
TEST_F(ReportTest, EventsFilteredOutByNameStillCountAsCome) {
  LogEvent other;
  other.user = u"bert";
  other.time = u"08:00:00";
  LogEvent start;
  start.user = u"SYSTEM";
  start.userId = 0;
  start.action = 100;
  start.time = u"08:01:00";
  LogEvent borrow;
  borrow.user = u"anna";
  borrow.action = 30;
  borrow.time = u"08:03:00";
  LogEvent repeat = borrow;
  repeat.time = u"08:03:30";
  WriteLog("Zor20240305u.rlog", {other.Line(), start.Line(), borrow.Line(), repeat.Line()});
  // The start at 08:01 follows bert's event, so anna's borrow repeated at 08:03:30 is dropped
  // although every list filters bert out by name. In the last case the second list has no name
  // filter and writes the borrow once.
  const struct {
    const char* name;
    const char* body;
    const char16_t* expected;
  } cases[] = {
      {"one list by user", "<list><username value=\"^a\"/><datetime format=\"%H:%M:%S\"/></list>",
       u"anna\t08:03:00\r\n"},
      {"by computer in one list, by user in the other",
       "<list><usercomputer value=\"^srv\"/></list>"
       "<list><username value=\"^a\"/><datetime format=\"%H:%M:%S\"/></list>",
       u"anna\t08:03:00\r\n"},
      {"a list without a name filter",
       "<list><username value=\"^a\"/></list><list><username/><action intvalue=\"30\"/></list>",
       u"anna\r\nanna\tBORROW\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeReporting run;
    Define(c.body);
    run.SetDefinitionFile(FromUtf8((dir.path() / "def.xml").string()));
    run.SetLogDirectory(FromUtf8(dir.str() + "/logs"));
    ASSERT_TRUE(run.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), true));
    EXPECT_EQ(Report(), c.expected);
    EXPECT_TRUE(run.StartSeen());
  }

  // A line without a valid time never came: the start behind it is the first event, so the
  // repeated borrow stays.
  LogEvent broken = other;
  broken.time = u"25:00:00";
  WriteLog("Zor20240305u.rlog", {broken.Line(), start.Line(), borrow.Line(), repeat.Line()});
  FakeReporting run;
  Define("<list><username value=\"^a\"/><datetime format=\"%H:%M:%S\"/></list>");
  run.SetDefinitionFile(FromUtf8((dir.path() / "def.xml").string()));
  run.SetLogDirectory(FromUtf8(dir.str() + "/logs"));
  ASSERT_TRUE(run.CreateReport(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), true));
  EXPECT_EQ(Report(), u"anna\t08:03:00\r\nanna\t08:03:30\r\n");
  EXPECT_FALSE(run.StartSeen());
}

}  // namespace
}  // namespace zor::test
