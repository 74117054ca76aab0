// End to end: what a batch report shows of a server's present state and facts (its current
// users and packets, the role it has, its serial numbers, version and license end), the
// messages of a batch run that makes no report, and dates written in the user's locale by
// zormonitor and zorreport. The built programs run against the built zor-simulator on a
// loopback port; every wait is bounded and every started process is ended by the fixture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/GermanLocale.h"
#include "support/SimulatedServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zor::test::BuiltProgram;
using zor::test::GermanLocale;
using zor::test::Outcome;
using zor::test::RunShell;
using zor::test::ShellQuote;
using zor::test::Utf16Lines;

std::string Read(const fs::path& p) {
  return zor::test::TempDir::Read(p);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Two packets, a pool among them, two connections that hold licenses (one a borrower) and one
// that holds none.
constexpr const char* kScenario = R"([server]
name = PSSRV
serial = 4711-0815
version-text = 7.1.5
end-date = 31.03.2031
dongle =

[failover]
primary = PSSRV
standby = PSSB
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
login = 01.03.2024 15:30
borrowed-until = 20.03.2024
packet = 2
systems = 5
modules = 8

[client 103]
computer = PC-103
user = cleo
program = Viewer
login = 05.03.2024 09:00
)";

// Every server placeholder in the head, a list of the present users, a summary of the present
// state and one of both kinds (no "value"), which shows the present state too. Dates without a
// format of their own.
constexpr const char* kPresentDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<logfile name="present" extension="txt" path="out" separator="semicolon">
  <head>
    <text>Serial %ZOR_LICENSESERIALNUMBER</text>
    <text>Dongle %ZOR_DONGLESERIALNUMBER</text>
    <text>Version %ZOR_VERSION</text>
    <text>End %ZOR_LICENSEENDDATE</text>
    <text>Zone %TZONE</text>
    <text>Made %DATE|%TIME</text>
  </head>
  <list value="current">
    <userid header="Id"/>
    <username header="User"/>
    <usercomputer header="Computer"/>
    <action header="Action"/>
    <bundle header="Bundle"/>
    <module header="Item"/>
    <totalissued header="Issued"/>
    <totalinuse header="In use"/>
    <datetime header="Since"/>
  </list>
  <summary value="current">
    <bundle header="Bundle"/>
    <totalissued header="Issued"/>
    <totalinuse header="In use"/>
    <logfrom header="Server"/>
    <singlelog header="Single"/>
  </summary>
  <summary>
    <bundle header="Packet"/>
    <module header="Item"/>
    <totalborrowed header="Borrowed"/>
    <logfrom header="Server"/>
  </summary>
</logfile>
)";

// Sections from the log, written at once: a log that cannot be read fails the run.
constexpr const char* kLogDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<logfile name="events" extension="txt" path="out" separator="semicolon">
  <list><username header="User"/><datetime header="Time"/></list>
  <summary value="action"><bundle header="Bundle"/><totalinuse header="In use"/></summary>
</logfile>
)";

constexpr const char* kPeriod[] = {"-From:01.03.2024", "-To:05.03.2024 23:59:59"};

// The rows of the present state: the same for every role but the server's column.
std::vector<std::string> PresentRows(const std::string& server, const std::string& since101,
                                     const std::string& since102) {
  return {
      "Id;User;Computer;Action;Bundle;Item;Issued;In use;Since",
      "101;anna;PC-101;IN;Office;<System 1>;5;1;" + since101,
      "101;anna;PC-101;IN;Office;<Module 1>;5;1;" + since101,
      "101;anna;PC-101;IN;Office;<Module 2>;3;1;" + since101,
      "102;ben;NB-102;BORROW;Field Pool;<System 5>;2;1;" + since102,
      "102;ben;NB-102;BORROW;Field Pool;<Module 8>;2;1;" + since102,
      "Bundle;Issued;In use;Server;Single",
      "Office;5;1;" + server + ";Yes",
      "Field Pool;2;1;" + server + ";Yes",
      "Packet;Item;Borrowed;Server",
      "Office;<System 1>;0;" + server,
      "Office;<Module 1>;0;" + server,
      "Office;<Module 2>;0;" + server,
      "Field Pool;<System 5>;1;" + server,
      "Field Pool;<Module 8>;1;" + server,
  };
}

class PresentStateE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    monitor_ = BuiltProgram("zormonitor");
    zorreport_ = BuiltProgram("zorreport");
    simulator_ = BuiltProgram("zor-simulator");
    const fs::path setup = BuiltProgram("zor-setup");
    ASSERT_FALSE(monitor_.empty()) << "zormonitor is not built";
    ASSERT_FALSE(zorreport_.empty()) << "zorreport is not built";
    ASSERT_FALSE(simulator_.empty()) << "zor-simulator is not built";
    ASSERT_FALSE(setup.empty()) << "zor-setup is not built";
    fs::create_directories(dir_.path() / "registry");
    fs::create_directories(dir_.path() / "data");
    fs::create_directories(dir_.path() / "nologs");
    dir_.Write("scenario.txt", kScenario);
    dir_.Write("present.xml", kPresentDefinition);
    dir_.Write("events.xml", kLogDefinition);
    const std::string command = "ZOR_REGISTRY_DIR=" + ShellQuote(dir_.str() + "/registry") + " " +
                                ShellQuote(setup.string()) + " >/dev/null 2>&1";
    ASSERT_EQ(RunShell(command), 0) << "zor-setup failed";
    // Server files are looked for in the common data root, which points into the test's folder.
    std::ofstream(dir_.path() / "registry" / "HKLM.reg", std::ios::app)
        << "\n[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n\"DataRoot\"=\"" << dir_.str()
        << "/data/\"\n";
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

  // Runs a program in the test's folder with English texts, UTC as the local time and the
  // locale of `environment` (arguments of env(1)); the C library's own one by default.
  Outcome Run(const fs::path& program, const std::vector<std::string>& args,
              const std::string& environment = "LC_ALL=C.UTF-8") {
    // No per-user data folder stands in for the installation's folders.
    std::string command = "cd " + ShellQuote(dir_.str()) + " && exec env " + environment +
                          " ZOR_REGISTRY_DIR=" + ShellQuote(dir_.str() + "/registry") +
                          " XDG_DATA_HOME=" + ShellQuote(dir_.str() + "/no-xdg") +
                          " TZ=UTC timeout 60 " + ShellQuote(program.string()) + " -Lang:1033";
    for (const std::string& a : args) command += " " + ShellQuote(a);
    command +=
        " >" + ShellQuote(dir_.str() + "/stdout") + " 2>" + ShellQuote(dir_.str() + "/stderr");
    Outcome o;
    o.status = RunShell(command);
    o.out = Read(dir_.path() / "stdout");
    o.err = Read(dir_.path() / "stderr");
    return o;
  }

  Outcome Monitor(std::vector<std::string> args,
                  const std::string& environment = "LC_ALL=C.UTF-8") {
    args.insert(args.begin(), "-createreport");
    return Run(monitor_, args, environment);
  }

  // The batch report of a definition over the fixed period.
  Outcome Report(const std::string& server, const std::string& definition,
                 std::vector<std::string> extra = {},
                 const std::string& environment = "LC_ALL=C.UTF-8") {
    std::vector<std::string> args = {"-Servername:" + server, "-Xmlfile:" + definition};
    args.insert(args.end(), std::begin(kPeriod), std::end(kPeriod));
    args.insert(args.end(), extra.begin(), extra.end());
    return Monitor(args, environment);
  }

  // The lines of a report just written; the file is removed.
  std::vector<std::string> TakeReport(const std::string& name) {
    const fs::path report = dir_.path() / "out" / name;
    std::vector<std::string> lines = Utf16Lines(Read(report));
    fs::remove(report);
    return lines;
  }

  // Skips the test when no German locale can be had.
  void NeedGerman() {
    if (!GermanLocale::Get().Available()) GTEST_SKIP() << GermanLocale::Get().Reason();
  }
  static std::string German() { return GermanLocale::Get().Environment(); }

  zor::test::TempDir dir_;
  fs::path monitor_;
  fs::path zorreport_;
  fs::path simulator_;
  fs::path serverLog_;
  // Every process started in the background; ended with the test at the latest.
  zor::test::BackgroundShells shells_;
};

// ---------------------------------------------------------------------------------------------
// The present state and the server facts

// The role of the server names the log the present-state rows come from.
struct RoleRow {
  const char* name;
  const char* options;
  const char* server;
};

void PrintTo(const RoleRow& row, std::ostream* os) {
  *os << row.name;
}

class PresentStateRoleTest : public PresentStateE2ETest,
                             public ::testing::WithParamInterface<RoleRow> {};

TEST_P(PresentStateRoleTest, UsersPacketsAndFacts) {
  ASSERT_NE(StartServer("PSSRV", GetParam().options), 0);
  const Outcome o = Report("PSSRV", "present.xml", {"-Timezone:UTC"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("has been written"), std::string::npos) << o.err;
  const std::vector<std::string> lines = TakeReport("present.txt");
  ASSERT_EQ(lines.size(), 21u) << Joined(lines);
  // The head: the facts (no dongle: text 1006), the zone of a report in UTC and the report time.
  EXPECT_EQ(lines[0], "Serial 4711-0815");
  EXPECT_EQ(lines[1], "Dongle No dongle");
  EXPECT_EQ(lines[2], "Version 7.1.5");
  EXPECT_EQ(lines[3], "End 03/31/2031");
  EXPECT_EQ(lines[4], "Zone UTC");
  EXPECT_TRUE(std::regex_match(
      lines[5], std::regex(R"(Made \d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?\|\d\d/\d\d/\d{4}.*)")))
      << lines[5];
  // The users that hold licenses (cleo holds none) and the packets, named by the server's log.
  const std::vector<std::string> rows(lines.begin() + 6, lines.end());
  EXPECT_EQ(rows, PresentRows(GetParam().server, "03/04/2024 08:00:00", "03/01/2024 15:30:00"))
      << Joined(lines);

  // The present state is what the server was asked; its log was not read.
  const std::string log = Read(serverLog_);
  for (const char* asked :
       {"operation=1150", "operation=11171", "operation=1659", "operation=1660", "operation=1605",
        "operation=1403", "operation=1408", "operation=1411", "operation=3003"}) {
    EXPECT_NE(log.find(asked), std::string::npos) << asked;
  }
  EXPECT_EQ(log.find("operation=1701"), std::string::npos);
  EXPECT_NE(log.find("logoff"), std::string::npos) << "the connection stayed open";
}

INSTANTIATE_TEST_SUITE_P(Roles, PresentStateRoleTest,
                         ::testing::Values(RoleRow{"Primary", "--role standalone", "ZOR-Primary"},
                                           RoleRow{"Standby", "--role standby", "ZOR-Standby"}),
                         [](const auto& row) { return std::string(row.param.name); });

// A dongle serial number, a license without end (text 1022) and a report in local time (text
// 1272).
TEST_F(PresentStateE2ETest, FactsOfAnotherServer) {
  std::string scenario = kScenario;
  const std::string facts = "end-date = 31.03.2031\ndongle =";
  scenario.replace(scenario.find(facts), facts.size(), "end-date = none\ndongle = D-42");
  dir_.Write("scenario.txt", scenario);
  ASSERT_NE(StartServer("PSSRV", "--role standalone"), 0);
  const Outcome o = Report("PSSRV", "present.xml");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = TakeReport("present.txt");
  ASSERT_GE(lines.size(), 6u) << Joined(lines);
  EXPECT_EQ(lines[1], "Dongle D-42");
  EXPECT_EQ(lines[3], "End unlimited");
  EXPECT_EQ(lines[4], "Zone Local time");
  EXPECT_NE(Read(serverLog_).find("operation=1410"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Batch runs that make no report

struct MessageRow {
  const char* name;
  std::string scenarioExtra;  // appended to the [server] section
  std::vector<std::string> args;
  const char* message;
};

void PrintTo(const MessageRow& row, std::ostream* os) {
  *os << row.name;
}

class NoReportTest : public PresentStateE2ETest,
                     public ::testing::WithParamInterface<MessageRow> {};

TEST_P(NoReportTest, ShowsItsMessageAndWritesNothing) {
  const MessageRow& row = GetParam();
  std::string scenario = kScenario;
  scenario.replace(scenario.find("[failover]"), 10, row.scenarioExtra + "\n[failover]");
  dir_.Write("scenario.txt", scenario);
  ASSERT_NE(StartServer("PSSRV", "--role standalone"), 0);
  std::vector<std::string> args = row.args;
  args.insert(args.end(), std::begin(kPeriod), std::end(kPeriod));
  const Outcome o = Monitor(args);
  EXPECT_NE(o.status, 0) << o.err;
  EXPECT_NE(o.err.find(row.message), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("has been written"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, NoReportTest,
    ::testing::Values(MessageRow{"NoServerName", "", {"-Xmlfile:present.xml"}, "[QAV 04.24]"},
                      MessageRow{"NoDefinition",
                                 "",
                                 {"-Servername:PSSRV", "-Xmlfile:"},
                                 "[QAV 04.10]\nNo report definition file has been given."},
                      MessageRow{"NoDefaultLogFolder",
                                 "",
                                 {"-Servername:PSSRV", "-Xmlfile:present.xml", "-Readdirect"},
                                 "[QAV 04.13]"},
                      MessageRow{
                          "NoReporting",
                          "reporting = 0",
                          {"-Servername:PSSRV", "-Xmlfile:present.xml"},
                          "[QAV 04.25]\nThe ZOR server does not offer the function 'Reporting'."},
                      // Only an answer above 0 offers reporting.
                      MessageRow{"NegativeReporting",
                                 "reporting = -1",
                                 {"-Servername:PSSRV", "-Xmlfile:present.xml"},
                                 "[QAV 04.25]"}),
    [](const auto& row) { return std::string(row.param.name); });

// A server that cannot be reached: its failure is shown, and a silent run shows nothing.
TEST_F(PresentStateE2ETest, ServerThatCannotBeReached) {
  // A port that was just free: the simulator is started and stopped to learn one.
  const int port = StartServer("PSSRV", "--role standalone");
  ASSERT_NE(port, 0);
  shells_.Stop(shells_.Last());
  std::vector<std::string> args = {"-Servername:PSSRV", "-Xmlfile:present.xml"};
  args.insert(args.end(), std::begin(kPeriod), std::end(kPeriod));
  const Outcome shown = Monitor(args);
  EXPECT_NE(shown.status, 0);
  EXPECT_NE(shown.err.find("Report [QAV 10.99]\nThe communication with the ZOR server failed.\n"
                           "Error 0x800706BA"),
            std::string::npos)
      << shown.err;
  EXPECT_EQ(shown.err.find("has been written"), std::string::npos) << shown.err;

  args.push_back("-silent");
  const Outcome silent = Monitor(args);
  EXPECT_NE(silent.status, 0);
  EXPECT_EQ(silent.err, "");
  EXPECT_FALSE(fs::exists(dir_.path() / "out" / "present.txt"));
}

// ---------------------------------------------------------------------------------------------
// Dates in the user's locale

// A German user gets German dates wherever a date has no format of its own: the present
// users' cells, the license end, the report time.
TEST_F(PresentStateE2ETest, GermanUserGetsGermanDates) {
  NeedGerman();
  ASSERT_NE(StartServer("PSSRV", "--role standalone"), 0);
  const Outcome o = Report("PSSRV", "present.xml", {"-Timezone:UTC"}, German());
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> lines = TakeReport("present.txt");
  ASSERT_EQ(lines.size(), 21u) << Joined(lines);
  EXPECT_EQ(lines[3], "End 31.03.2031");
  EXPECT_TRUE(std::regex_match(
      lines[5],
      std::regex(
          R"(Made \d\d\.\d\d\.\d{4}( \d\d:\d\d:\d\d)?\|\d\d\.\d\d\.\d{4}( \d\d:\d\d:\d\d)?)")))
      << lines[5];
  const std::vector<std::string> rows(lines.begin() + 6, lines.end());
  EXPECT_EQ(rows, PresentRows("ZOR-Primary", "04.03.2024 08:00:00", "01.03.2024 15:30:00"));
}

// The period of a log that could not be read (message 423), shown and, in a silent run, kept in
// the failure file with the time of the failure.
TEST_F(PresentStateE2ETest, GermanUserGetsGermanDatesInMessages) {
  NeedGerman();
  ASSERT_NE(StartServer("PSSRV", "--role standalone"), 0);
  const std::vector<std::string> direct = {"-Timezone:UTC", "-Readdirect", "-Zorpath:nologs"};

  const Outcome english = Report("PSSRV", "events.xml", direct);
  EXPECT_NE(english.err.find("[QAV 04.23]\nThe report logs from 03/01/2024 to 03/05/2024 "
                             "23:59:59 could not be read completely."),
            std::string::npos)
      << english.err;

  const Outcome german = Report("PSSRV", "events.xml", direct, German());
  EXPECT_NE(german.status, 0);
  EXPECT_NE(german.err.find("[QAV 04.23]\nThe report logs from 01.03.2024 to 05.03.2024 "
                            "23:59:59 could not be read completely."),
            std::string::npos)
      << german.err;

  std::vector<std::string> silent = direct;
  silent.push_back("-silent");
  const Outcome quiet = Report("PSSRV", "events.xml", silent, German());
  EXPECT_NE(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  const std::string failures = Joined(Utf16Lines(Read(dir_.path() / "out" / "Reporting.err")));
  EXPECT_TRUE(std::regex_search(
      failures, std::regex(R"(\n\d\d\.\d\d\.\d{4}( \d\d:\d\d:\d\d)? - Report \[QAV 04\.23\]: The )"
                           R"(report logs from 01\.03\.2024 to 05\.03\.2024 23:59:59)")))
      << failures;
}

// zorreport, with no server, writes the log's times and the report time in the user's form too.
TEST_F(PresentStateE2ETest, GermanUserGetsGermanDatesFromZorreport) {
  NeedGerman();
  const std::string line =
      "#1\t05.03.2024\t08:07:09\tanna\tCORP\tPC-101\t101\tH\t20\t0\t0\tOffice\t1/5/1/0/0\t0\t0";
  std::string bytes = "\xFF\xFE";
  for (char c : line + "\r\n") {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  dir_.Write("zorlogs/Zor20240305u.rlog", bytes);
  dir_.Write("dated.xml",
             R"(<logfile name="dated" extension="txt" path="out" separator="semicolon">)"
             R"(<head><text>Made %DATE</text></head>)"
             R"(<list><username header="User"/><datetime header="Time"/></list></logfile>)");
  const std::vector<std::string> args = {"-Xmlfile:dated.xml", "-Zorpath:zorlogs",
                                         "-From:05.03.2024", "-To:05.03.2024 23:59:59",
                                         "-Timezone:UTC"};
  const Outcome english = Run(zorreport_, args);
  ASSERT_EQ(english.status, 0) << english.err;
  std::vector<std::string> lines = TakeReport("dated.txt");
  ASSERT_EQ(lines.size(), 3u) << Joined(lines);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Made \d\d/\d\d/\d{4}.*)"))) << lines[0];
  EXPECT_EQ(lines[2], "anna;03/05/2024 08:07:09");

  const Outcome german = Run(zorreport_, args, German());
  ASSERT_EQ(german.status, 0) << german.err;
  lines = TakeReport("dated.txt");
  ASSERT_EQ(lines.size(), 3u) << Joined(lines);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Made \d\d\.\d\d\.\d{4}.*)"))) << lines[0];
  EXPECT_EQ(lines[2], "anna;05.03.2024 08:07:09");
}

}  // namespace
