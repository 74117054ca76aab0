// End to end: the built zormonitor makes batch reports against the built zor-simulator on a
// loopback port, in a settings store prepared by the built zor-setup. Every wait is bounded and
// every started process is ended by the fixture.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/SimulatedServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zor::test::BuiltProgram;
using zor::test::Outcome;
using zor::test::RunShell;
using zor::test::ShellQuote;
using zor::test::Utf16Lines;
using zor::test::WaitForText;

std::string Read(const fs::path& p) {
  return zor::test::TempDir::Read(p);
}

// The English text of a message, as the language module is built from it, with its insertions.
std::string EnglishText(int id, const std::vector<std::string>& insertions = {}) {
  std::ifstream in(fs::path(ZOR_SOURCE_DIR) / "resources" / "en-US" / "strings.txt");
  const std::string prefix = std::to_string(id) + "\t";
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) text = line.substr(prefix.size());
  }
  for (std::size_t i = 0; i < insertions.size(); ++i) {
    const std::string marker = "%" + std::to_string(i + 1);
    if (const auto at = text.find(marker); at != std::string::npos) {
      text.replace(at, marker.size(), insertions[i]);
    }
  }
  return text;
}

// A server with a few days of activity in March 2024, a borrower, and events for both logs.
constexpr const char* kScenario = R"([server]
name = E2ESRV
serial = 4711
end-date = 31.12.2030

[failover]
primary = E2ESRV
standby = E2ESB
standby-active = yes

[packet 1]
name = Office
system 1 = total 5, limit 2
module 1 = total 5
module 2 = total 3

[packet 2]
name = Field Pool
pool = yes
system 5 = total 2, limit 2
module 8 = total 2

[client 101]
computer = PC-101
user = anna
domain = CORP
program = Design
login = 04.03.2024 08:00
packet = 1
systems = 1
modules = 1, 2

[client 102]
computer = NB-102
user = ben
domain = CORP
program = Survey
login = 01.03.2024 15:00
borrowed-until = 20.03.2024
packet = 2
systems = 5
modules = 8

[events]
02.03.2024 10:00 OUT 101 status=1270
02.03.2024 02:10 ZORSTANDBYACTIVE standby
02.03.2024 02:15 OUT 101 standby
02.03.2024 02:40 IN 101 standby
03.03.2024 02:40 ZORSYNCHRONIZE standby

[report]
activity-days = 4
activity-from = 01.03.2024
)";

// Every event of the period, one line per system or module, with the log it came from.
constexpr const char* kDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<logfile name="events" extension="txt" path="out" date="%d.%m.%Y" time="%H:%M:%S"
         separator="semicolon" sortorigin="True">
  <head><text>Events</text></head>
  <list>
    <datetime header="Time"/>
    <username header="User"/>
    <usercomputer header="Computer"/>
    <action header="Action"/>
    <module header="System or module"/>
    <state header="State"/>
    <bundle header="Bundle"/>
    <totalinuse header="In use"/>
    <logfrom header="Log"/>
  </list>
</logfile>
)";

constexpr const char* kPeriod[] = {"-From:01.03.2024", "-To:05.03.2024 23:59:59", "-Timezone:UTC"};

class BatchReportE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    monitor_ = BuiltProgram("zormonitor");
    simulator_ = BuiltProgram("zor-simulator");
    const fs::path setup = BuiltProgram("zor-setup");
    ASSERT_FALSE(monitor_.empty()) << "zormonitor is not built";
    ASSERT_FALSE(simulator_.empty()) << "zor-simulator is not built";
    ASSERT_FALSE(setup.empty()) << "zor-setup is not built";
    fs::create_directories(dir_.path() / "registry");
    fs::create_directories(dir_.path() / "data");
    dir_.Write("scenario.txt", kScenario);
    dir_.Write("events.xml", kDefinition);
    const std::string command = "ZOR_REGISTRY_DIR=" + ShellQuote(dir_.str() + "/registry") + " " +
                                ShellQuote(setup.string()) + " >/dev/null 2>&1";
    ASSERT_EQ(RunShell(command), 0) << "zor-setup failed";
    // Server files are looked for in the common data root, which points into the test's folder.
    std::ofstream(dir_.path() / "registry" / "HKLM.reg", std::ios::app)
        << "\n[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n\"DataRoot\"=\"" << dir_.str()
        << "/data/\"\n";
  }

  // How often the monitor repeats a question the server answers busy.
  void SetBusyRetries(int count) {
    char dword[9];
    std::snprintf(dword, sizeof dword, "%08x", count);
    dir_.Write("registry/HKCU.reg",
               "Windows Registry Editor Version 5.00\n\n[Software\\TALVO\\LQAV\\Installation]\n"
               "\"MaxWaitServerwhileBusy\"=dword:" +
                   std::string(dword) + "\n");
  }

  // The scenario with lines added to its [server] section.
  void WriteScenario(const std::string& serverLines, const std::string& more = "") {
    std::string scenario = kScenario;
    scenario.replace(scenario.find("serial = 4711"), 13, "serial = 4711\n" + serverLines);
    dir_.Write("scenario.txt", scenario + more);
  }

  // Starts a simulator of the scenario on a free loopback port and writes the server file of
  // `name` for it. The port, or 0 when it did not start.
  int StartServer(const std::string& name, const std::string& options) {
    const std::string tag = name + std::to_string(shells_.Count());
    const int port = zor::test::StartSimulator(
        shells_, simulator_, dir_, tag,
        "--log " + ShellQuote(dir_.str() + "/" + tag + ".log") + " " + options);
    if (port == 0) return 0;
    serverLog_ = dir_.path() / (tag + ".log");
    zor::test::WriteServerFile(dir_, name, port);
    return port;
  }

  std::string MonitorCommand(const std::vector<std::string>& args) const {
    std::string command = "cd " + ShellQuote(dir_.str()) +
                          " && exec env ZOR_REGISTRY_DIR=" + ShellQuote(dir_.str() + "/registry") +
                          " TZ=UTC LC_ALL=C.UTF-8 timeout 60 " + ShellQuote(monitor_.string()) +
                          " -createreport -Lang:1033";
    for (const std::string& a : args) command += " " + ShellQuote(a);
    return command + " >" + ShellQuote(dir_.str() + "/stdout") + " 2>" +
           ShellQuote(dir_.str() + "/stderr");
  }

  Outcome Collect(int status) {
    Outcome o;
    o.status = status;
    o.out = Read(dir_.path() / "stdout");
    o.err = Read(dir_.path() / "stderr");
    return o;
  }

  Outcome Monitor(const std::vector<std::string>& args) {
    return Collect(RunShell(MonitorCommand(args)));
  }

  Outcome Report(const std::string& server, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-Servername:" + server, "-Xmlfile:events.xml"};
    args.insert(args.end(), std::begin(kPeriod), std::end(kPeriod));
    args.insert(args.end(), extra.begin(), extra.end());
    return Monitor(args);
  }

  // The event lines of the report just written (below its column headings); the file is removed.
  std::vector<std::string> TakeEventLines() {
    const fs::path report = dir_.path() / "out" / "events.txt";
    std::vector<std::string> lines = Utf16Lines(Read(report));
    fs::remove(report);
    if (lines.size() < 2) return {};
    return std::vector<std::string>(lines.begin() + 2, lines.end());
  }

  zor::test::TempDir dir_;
  fs::path monitor_;
  fs::path simulator_;
  fs::path serverLog_;
  // Every process started in the background; ended with the test at the latest.
  zor::test::BackgroundShells shells_;
};

// Both transfer forms of the stream: hex-coded lines on generation 3, 8-bit lines on 2; each
// offered many lines per call and one line per call only.
struct StreamForm {
  const char* generation;
  bool batches;
};

class StreamFormTest : public BatchReportE2ETest,
                       public ::testing::WithParamInterface<StreamForm> {};

TEST_P(StreamFormTest, StreamAndDayFilesGiveTheSameEvents) {
  ASSERT_NE(StartServer("E2ESRV", std::string("--role standalone --generations ") +
                                      GetParam().generation + " --report-batches " +
                                      (GetParam().batches ? "yes" : "no")),
            0);
  const Outcome stream = Report("E2ESRV");
  ASSERT_EQ(stream.status, 0) << stream.err;
  const std::vector<std::string> fromStream = TakeEventLines();

  const Outcome direct = Report("E2ESRV", {"-Readdirect", "-Zorpath:" + dir_.str() + "/logs"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  const std::vector<std::string> fromFiles = TakeEventLines();

  ASSERT_GT(fromStream.size(), 20u) << "the scenario's activity is missing";
  EXPECT_EQ(fromStream, fromFiles);
  for (const std::string& line : fromStream)
    EXPECT_NE(line.find(";ZOR-Primary"), std::string::npos);
  // The stream was read and ended.
  const std::string log = Read(serverLog_);
  EXPECT_NE(log.find("operation=1608"), std::string::npos);
  EXPECT_NE(log.find("operation=1703"), std::string::npos);
  EXPECT_NE(log.find("logoff"), std::string::npos);
  EXPECT_EQ(log.find("report lines") != std::string::npos, GetParam().batches) << log;
}

INSTANTIATE_TEST_SUITE_P(Generations, StreamFormTest,
                         ::testing::Values(StreamForm{"3", true}, StreamForm{"3", false},
                                           StreamForm{"2", true}, StreamForm{"2", false}),
                         [](const auto& row) {
                           return std::string(row.param.generation[0] == '3' ? "HexLines"
                                                                             : "EightBitLines") +
                                  (row.param.batches ? "InBatches" : "OnePerCall");
                         });

// A server keeping the primary log and one keeping the standby log: the report is the same
// whether the stream comes many lines per call or one per call.
TEST_F(BatchReportE2ETest, BatchedAndSingleLineStreamsGiveTheSameReport) {
  for (const std::string name : {"E2ESRV", "E2ESB"}) {
    std::vector<std::string> reports[2];
    for (const bool batches : {true, false}) {
      ASSERT_NE(
          StartServer(name, std::string("--role ") + (name == "E2ESB" ? "standby" : "standalone") +
                                " --report-batches " + (batches ? "yes" : "no")),
          0);
      const Outcome o = Report(name);
      ASSERT_EQ(o.status, 0) << o.err;
      reports[batches] = TakeEventLines();
      EXPECT_EQ(Read(serverLog_).find("report lines") != std::string::npos, batches);
    }
    ASSERT_GE(reports[0].size(), 3u) << name;
    EXPECT_EQ(reports[0], reports[1]) << name;
  }
}

// A line too large for the room a run offers each line comes in a call of its own, and the runs
// go on behind it: the report is the one the day files give.
TEST_F(BatchReportE2ETest, ALineTooLargeForARunComesAloneAndTheRunsGoOn) {
  ASSERT_NE(StartServer("E2ESRV", "--role standalone"), 0);
  // Before the stream is opened, an event with a long list of modules goes into a day's log,
  // between its other lines.
  const fs::path day = dir_.path() / "logs" / "Zor20240303u.rlog";
  std::vector<std::string> lines = Utf16Lines(Read(day));
  ASSERT_GE(lines.size(), 2u);
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = lines[0].find('\t', start);
    fields.push_back(lines[0].substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  ASSERT_GE(fields.size(), 14u) << lines[0];
  std::string modules;
  for (int number = 1; number <= 1000; ++number) {
    modules += std::to_string(number) + "/5/1/0/0" + (number < 1000 ? "," : "");
  }
  fields[8] = "10";
  fields[13] = modules;
  std::string longLine;
  for (std::size_t i = 0; i < fields.size(); ++i) longLine += (i > 0 ? "\t" : "") + fields[i];
  lines.insert(lines.begin() + 1, longLine);
  std::string bytes = "\xFF\xFE";
  for (const std::string& line : lines) {
    for (const char c : line + "\r\n") {
      bytes += c;
      bytes += '\0';
    }
  }
  std::ofstream(day, std::ios::binary | std::ios::trunc) << bytes;

  const Outcome stream = Report("E2ESRV");
  ASSERT_EQ(stream.status, 0) << stream.err;
  const std::vector<std::string> fromStream = TakeEventLines();
  const Outcome direct = Report("E2ESRV", {"-Readdirect", "-Zorpath:" + dir_.str() + "/logs"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(fromStream, TakeEventLines());
  ASSERT_GT(fromStream.size(), 20u) << "the scenario's activity is missing";

  // The long line came in a call of its own, offered more room than the runs offer each line,
  // and a run of that day's stream came after it.
  const std::string log = Read(serverLog_);
  std::size_t alone = std::string::npos;
  const std::string call = "operation=11702 p1=3 p2=0 value=3 size=";
  for (std::size_t at = log.find(call); at != std::string::npos; at = log.find(call, at + 1)) {
    if (log.compare(at + call.size(), 5, "8192 ") != 0) alone = at;
  }
  ASSERT_NE(alone, std::string::npos) << log;
  const std::string runLine = "report lines operation=11702 stream=3 -> lines=";
  const std::size_t run = log.find(runLine, alone);
  ASSERT_NE(run, std::string::npos) << log;
  EXPECT_NE(log.compare(run + runLine.size(), 2, "0 "), 0) << log;
}

// A server of generation 2 sends its texts 8-bit, in the code page of its computer; the monitor
// reads them in the code page its installation names (Windows-1252 unless set otherwise), so both
// must agree, and agreeing they give the name as it is.
TEST_F(BatchReportE2ETest, EightBitServerTextsFollowTheCodePage) {
  std::string scenario = kScenario;
  scenario.replace(scenario.find("user = ben"), 10, "user = m\xC3\xBCller");
  dir_.Write("scenario.txt", scenario);
  const std::string name("m\0\xFC\0l\0l\0e\0r\0", 12);  // UTF-16LE, as the report holds it
  auto report = [&] {
    const Outcome o = Report("E2ESRV");
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string bytes = Read(dir_.path() / "out" / "events.txt");
    fs::remove(dir_.path() / "out" / "events.txt");
    return bytes;
  };
  const fs::path hklm = dir_.path() / "registry" / "HKLM.reg";
  const std::string settings = Read(hklm);

  ASSERT_NE(StartServer("E2ESRV", "--role standalone --generations 2"), 0);
  EXPECT_NE(report().find(name), std::string::npos) << "Windows-1252 on both sides";
  std::ofstream(hklm, std::ios::app) << "\n[Software\\TALVO\\ZOR]\n\"CodePage\"=\"UTF-8\"\n";
  EXPECT_EQ(report().find(name), std::string::npos) << "the monitor reads UTF-8 now";

  // A second server, now the one the server file names.
  ASSERT_NE(StartServer("E2ESRV", "--role standalone --generations 2 --codepage UTF-8"), 0);
  EXPECT_NE(report().find(name), std::string::npos) << "UTF-8 on both sides";
  dir_.Write("registry/HKLM.reg", settings);
  EXPECT_EQ(report().find(name), std::string::npos) << "the monitor reads Windows-1252 again";
}

TEST_F(BatchReportE2ETest, StandbyServerMarksEveryLine) {
  ASSERT_NE(StartServer("E2ESB", "--role standby"), 0);
  const Outcome o = Report("E2ESB");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = TakeEventLines();
  ASSERT_GE(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.substr(line.rfind(';') + 1), "ZOR-Standby") << line;
  }
  EXPECT_NE(Read(serverLog_).find("operation=1608 p1=0 p2=0 value=0 size=2 -> status=0 value=95"),
            std::string::npos);
}

TEST_F(BatchReportE2ETest, SilentRunWithAMissingDefinitionShowsNothing) {
  ASSERT_NE(StartServer("E2ESRV", "--role standalone"), 0);
  std::vector<std::string> args = {"-Servername:E2ESRV", "-Xmlfile:missing.xml", "-silent"};
  args.insert(args.end(), std::begin(kPeriod), std::end(kPeriod));
  const Outcome o = Monitor(args);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(fs::exists(dir_.path() / "out"));
  EXPECT_NE(Read(serverLog_).find("logoff"), std::string::npos) << "the connection stayed open";
}

// Checks that fail end the run with status 2 after their message, the connection closed.
struct CheckRow {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

class FailedCheckTest : public BatchReportE2ETest,
                        public ::testing::WithParamInterface<CheckRow> {};

TEST_P(FailedCheckTest, EndsWithTheCheckStatus) {
  ASSERT_NE(StartServer("E2ESRV", "--role standalone"), 0);
  std::vector<std::string> args = {"-Servername:E2ESRV", "-Xmlfile:events.xml"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const Outcome o = Monitor(args);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find(GetParam().message), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "out"));
  EXPECT_NE(Read(serverLog_).find("logoff"), std::string::npos) << "the connection stayed open";
}

INSTANTIATE_TEST_SUITE_P(
    Periods, FailedCheckTest,
    ::testing::Values(CheckRow{"ToOfNoDate", {"-From:01.04.2024", "-To:31.04.2024"}, "[QAV 04.14]"},
                      CheckRow{
                          "ToBeforeFrom", {"-From:02.03.2024", "-To:01.03.2024"}, "[QAV 04.14]"},
                      CheckRow{"YearAndAnHour", {"-Lastdays:365", "-Lasthours:1"}, "[QAV 04.11]"},
                      CheckRow{"MissingLogFolder",
                               {"-Lastdays:1", "-Readdirect", "-Zorpath:/nonexistent/zor"},
                               "[QAV 04.16]"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(BatchReportE2ETest, ServerGoingAwayDuringTheStreamEndsTheRun) {
  // Each line of the stream is answered late, so the server can go while the run reads it.
  WriteScenario("delay-operation = 11702\ndelay-ms = 20000");
  // The report of an earlier run.
  dir_.Write("out/events.txt", "earlier report");
  ASSERT_NE(StartServer("E2ESRV", "--role standalone"), 0);
  const pid_t server = shells_.Last();
  const pid_t run = shells_.Start(MonitorCommand(
      {"-Servername:E2ESRV", "-Xmlfile:events.xml", kPeriod[0], kPeriod[1], kPeriod[2]}));
  ASSERT_TRUE(WaitForText(serverLog_, "operation=1701", 20s)) << Read(serverLog_);
  ::kill(server, SIGKILL);
  const int status = shells_.Wait(run, 40s);
  const Outcome o = Collect(status);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.err.find("has been written"), std::string::npos) << o.err << Read(serverLog_);
  // The loss is told, and the earlier report stays with nothing beside it.
  EXPECT_NE(o.err.find(EnglishText(1150, {"E2ESRV"})), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("[QAV 04.27]"), std::string::npos) << o.err;
  EXPECT_EQ(Read(dir_.path() / "out" / "events.txt"), "earlier report");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "out"), fs::directory_iterator()),
            1);
}

// The days of the report's lines ("dd.mm.yyyy" at their start).
std::set<std::string> DaysOf(const std::vector<std::string>& lines) {
  std::set<std::string> days;
  for (const std::string& line : lines) days.insert(line.substr(0, 10));
  return days;
}

TEST_F(BatchReportE2ETest, BusyStretchLongerThanTheRetriesNamesTheMissingDay) {
  // Two repetitions of a busy answer; the second day's stream cannot be opened for three calls.
  SetBusyRetries(2);
  WriteScenario("busy-operation = 1701\nbusy-after = 1\nbusy-calls = 3");
  ASSERT_NE(StartServer("E2ESRV", "--role standalone"), 0);
  const Outcome o = Report("E2ESRV", {"-silent"});
  EXPECT_EQ(o.status, 4) << Read(serverLog_);
  EXPECT_EQ(o.err, "");
  EXPECT_NE(Read(serverLog_)
                .find("operation=1701 p1=40 p2=0 value=0 size=40 input=\"02.03.2024 "
                      "00:00:00-02.03.2024 23:59:59\" -> status=1606"),
            std::string::npos);

  // The report holds the other days; the failure file names the day it misses.
  const std::vector<std::string> lines = Utf16Lines(Read(dir_.path() / "out" / "events.txt"));
  ASSERT_GT(lines.size(), 2u);
  const std::set<std::string> days = DaysOf({lines.begin() + 2, lines.end()});
  EXPECT_EQ(days.count("02.03.2024"), 0u);
  EXPECT_EQ(days.count("01.03.2024"), 1u);
  EXPECT_EQ(days.count("03.03.2024"), 1u);
  const std::vector<std::string> failures = Utf16Lines(Read(dir_.path() / "out/Reporting.err"));
  ASSERT_FALSE(failures.empty());
  const std::string entry = failures.back();
  EXPECT_NE(entry.find("[QAV 04.26]"), std::string::npos) << entry;
  EXPECT_NE(entry.find(EnglishText(1149, {dir_.str() + "/out/events.txt", "02.03.2024"})),
            std::string::npos)
      << entry;
}

TEST_F(BatchReportE2ETest, FailoverDuringTheStreamNamesTheDayTheStandbyCouldNotGive) {
  // The standby first, so that the primary can name it with its port.
  WriteScenario("", "\n[standby]\ndelay-operation = 0\n");
  const int standby = StartServer("E2ESB", "--role standby");
  ASSERT_NE(standby, 0);
  const fs::path standbyLog = serverLog_;
  // The primary answers each line of its stream late, so that it can die with the first one
  // under way; its stream is unknown to the standby.
  std::string pair = "\n[standby]\ndelay-operation = 0\n";
  WriteScenario("delay-operation = 11702\ndelay-ms = 20000", pair);
  std::string scenario = Read(dir_.path() / "scenario.txt");
  scenario.replace(scenario.find("standby = E2ESB"), 15,
                   "standby = 127.0.0.1:" + std::to_string(standby) + "\nstandby-ip = 127.0.0.1");
  dir_.Write("scenario.txt", scenario);
  ASSERT_NE(StartServer("E2ESRV", "--role primary"), 0);
  const pid_t primary = shells_.Last();

  const pid_t run = shells_.Start(MonitorCommand(
      {"-Servername:E2ESRV", "-Xmlfile:events.xml", kPeriod[0], kPeriod[1], kPeriod[2]}));
  ASSERT_TRUE(WaitForText(serverLog_, "delaying operation=11702", 20s)) << Read(serverLog_);
  ::kill(primary, SIGKILL);
  const int status = shells_.Wait(run, 40s);
  const Outcome o = Collect(status);
  EXPECT_EQ(o.status, 4) << o.err << Read(standbyLog);
  // The stream's next line was asked of the standby, which knows no such stream.
  const std::string asked = Read(standbyLog);
  const auto at = asked.find("operation=11702 ");
  ASSERT_NE(at, std::string::npos) << asked;
  EXPECT_NE(asked.substr(at, asked.find('\n', at) - at).find("status=1002"), std::string::npos)
      << asked;
  EXPECT_NE(o.err.find("[QAV 04.26]"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(EnglishText(1149, {dir_.str() + "/out/events.txt", "01.03.2024"})),
            std::string::npos)
      << o.err;
  // The days after the failover came from the standby.
  const std::vector<std::string> lines = TakeEventLines();
  EXPECT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.substr(line.rfind(';') + 1), "ZOR-Standby") << line;
  }
}

TEST_F(BatchReportE2ETest, SilentRunKeepsItsFailureInTheCurrentDirectoryWhenTheReportHasNoFolder) {
  // The report's folder would lie below a plain file.
  dir_.Write("blocker", "x");
  std::string definition = kDefinition;
  definition.replace(definition.find("path=\"out\""), 10, "path=\"blocker/sub\"");
  dir_.Write("events.xml", definition);
  ASSERT_NE(StartServer("E2ESRV", "--role standalone"), 0);
  const Outcome o = Report("E2ESRV", {"-silent"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  const std::vector<std::string> failures = Utf16Lines(Read(dir_.path() / "Reporting.err"));
  ASSERT_FALSE(failures.empty()) << "the failure was not recorded";
  EXPECT_NE(failures.back().find("[QAV 13.24]"), std::string::npos) << failures.back();
}

}  // namespace
