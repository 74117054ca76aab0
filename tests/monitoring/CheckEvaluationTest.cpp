/*
 * Tests the monitoring check's verdicts. Each switch list is parsed by ParseCheckSwitches into a
 * request, EvaluateCheck applies that request to a hand-built ServerSnapshot at the fixed time
 * kNow, and the whole Line() is compared. The verdicts cover whether the server answers and its
 * poll time, days to license end, and licenses in use and borrowed, each with thresholds and
 * performance data. Further cases show how line breaks and '|' in names are replaced, how a zero
 * limit is reported, how negative counters are flagged, and which command lines are refused with
 * which reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/zorcheck/CheckSwitches.h"
#include "monitoring/CheckEvaluation.h"
#include "monitoring/SnapshotTaker.h"

namespace zor::monitoring {
namespace {

constexpr std::int64_t kNow = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

// Item fields by position, as the cases read them: system or module, number, name, packet, packet
// name, pool, in use, licensed, borrowed, borrow limit. CAD sums to 7 of 10 over its two packets.
ServerSnapshot Sample() {
  ServerSnapshot s;
  s.serverName = "ZORSRV01";
  s.up = true;
  s.address = "127.0.0.1:47110";
  s.role = ServerRole::Primary;
  s.pollSeconds = 0.25;
  s.licenseUnlimited = false;
  // Twenty days and one hour ahead, so the check reports 20 whole days left.
  s.licenseEndUnix = kNow + 20 * 86400 + 3600;
  // CAD in two packets (summed), Viewer once, a module with a borrow limit.
  s.items = {{true, 1001, "CAD", 1, "Office", false, 6, 8, 1, 2},
             {true, 1001, "CAD", 2, "Pool", true, 1, 2, 0, 0},
             {true, 1002, "Viewer", 1, "Office", false, 1, 10, 0, 0},
             {false, 2005, "Render's", 1, "Office", false, 2, 4, 2, 2}};
  return s;
}

CheckResult Check(const std::vector<std::string>& arguments, const ServerSnapshot& snapshot) {
  // Every case targets ZORSRV01, so -H is prepended. A switch list that fails to parse fails the
  // expectation and still yields an UNKNOWN result carrying the error.
  std::vector<std::string> all = {"-H", "ZORSRV01"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::string error;
  const auto switches = ParseCheckSwitches(all, error);
  EXPECT_TRUE(switches) << error;
  if (!switches) return UnknownResult(error);
  return EvaluateCheck(snapshot, switches->request, kNow);
}

struct LineCase {
  std::vector<std::string> arguments;
  std::string line;
};

TEST(CheckEvaluationTest, GivesTheStateLineAndPerformanceData) {
  // With no thresholds, the 0.25 s poll time is OK, and -w 0.1 makes it a warning. The license
  // check's default thresholds are 30: and 7:, so 20 days left warns. -w 14: clears that warning,
  // and -c 21: makes it critical because 20 lies below 21.
  const LineCase cases[] = {
      {{}, "ZOR OK - ZORSRV01 answers at 127.0.0.1:47110 (primary, active) | 'time'=0.250s;;;0;"},
      {{"-w", "0.1"},
       "ZOR WARNING - ZORSRV01 answers at 127.0.0.1:47110 (primary, active) | "
       "'time'=0.250s;0.1;;0;"},
      {{"--check", "license-end"},
       "ZOR WARNING - the license of ZORSRV01 ends in 20 days (2023-12-04) | "
       "'days_left'=20;30:;7:;;"},
      {{"--check=license-end", "-w", "14:", "-c", "7:"},
       "ZOR OK - the license of ZORSRV01 ends in 20 days (2023-12-04) | 'days_left'=20;14:;7:;;"},
      {{"--check", "license-end", "-c", "21:"},
       "ZOR CRITICAL - the license of ZORSRV01 ends in 20 days (2023-12-04) | "
       "'days_left'=20;30:;21:;;"},
      {{"--check", "usage", "--item", "cad", "-w", "6", "-c", "8"},
       "ZOR WARNING - CAD: 7 of 10 in use | 'CAD'=7;6;8;0;10"},
      {{"--check", "usage", "--item", "system:1001", "--percent", "-w", "60", "-c", "69"},
       "ZOR CRITICAL - CAD: 7 of 10 in use (70%) | 'CAD'=70%;60;69;0;100"},
      {{"--check", "usage"},
       "ZOR OK - 10 of 24 in use over 3 systems and modules | 'CAD'=7;;;0;10 'Viewer'=1;;;0;10 "
       "'Render''s'=2;;;0;4"},
      {{"--check", "usage", "--percent", "-w", "40", "-c", "69"},
       "ZOR CRITICAL - CAD: 7 of 10 in use (70%), Render's: 2 of 4 in use (50%) | "
       "'CAD'=70%;40;69;0;100 'Viewer'=10%;40;69;0;100 'Render''s'=50%;40;69;0;100"},
      {{"--check", "borrow", "--item", "module:2005", "-c", "1"},
       "ZOR CRITICAL - Render's: 2 of 2 borrowed | 'Render''s'=2;;1;0;2"},
      {{"--check", "usage", "--item", "Plotter"},
       "ZOR UNKNOWN - no system or module 'Plotter' on ZORSRV01"},
      {{"--check", "usage", "--item", "system:12x"},
       "ZOR UNKNOWN - no system or module 'system:12x' on ZORSRV01"},
  };
  // A plain 6 alerts above 6, so 7 in use warns while -c 8 does not fire; in percent, 7 of 10 is
  // 70%, above 69. Usage with no item sums 10 of 24 over three items, and its text names only the
  // items past a threshold. Items match case-insensitively by name or as system:N or module:N; 12x
  // is no number, so it matches nothing. A single quote is doubled inside labels.
  for (const LineCase& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    EXPECT_EQ(Check(c.arguments, Sample()).Line(), c.line) << shown;
  }
}

TEST(CheckEvaluationTest, LicenseEndsUnlimitedOrPast) {
  ServerSnapshot s = Sample();
  s.licenseUnlimited = true;
  EXPECT_EQ(Check({"--check", "license-end"}, s).Line(),
            "ZOR OK - the license of ZORSRV01 does not end");
  s.licenseUnlimited = false;
  s.licenseEndUnix = kNow - 3600;  // an hour ago: a day past, not today
  EXPECT_EQ(Check({"--check", "license-end"}, s).Line(),
            "ZOR CRITICAL - the license of ZORSRV01 ended on 2023-11-14 | 'days_left'=-1;30:;7:;;");
}

TEST(CheckEvaluationTest, AServerThatDoesNotAnswer) {
  ServerSnapshot s;
  s.serverName = "ZORSRV01";
  s.failure = "[QAV17.22]: server not reachable";
  // Only a failure is set here: the server check is critical and quotes the failure, but the other
  // checks have no data and are UNKNOWN.
  const CheckResult server = Check({}, s);
  EXPECT_EQ(server.state, CheckState::Critical);
  EXPECT_EQ(server.Line(),
            "ZOR CRITICAL - ZORSRV01 does not answer: [QAV17.22]: server not reachable");
  for (const char* mode : {"license-end", "usage", "borrow"}) {
    EXPECT_EQ(Check({"--check", mode}, s).state, CheckState::Unknown) << mode;
  }
}

// Names come from the command line and the server: whatever they hold, the verdict stays one
// status line whose performance data starts at the one "|".
TEST(CheckEvaluationTest, NamesCannotBreakTheLineOrThePerformanceData) {
  ServerSnapshot s = Sample();
  // Line feeds and carriage returns become spaces and '|' becomes '/', both in the text and in
  // labels. Inside a label, '=' also becomes '_' and a single quote is doubled, as 'CAD/x_''1'' '
  // shows.
  s.serverName = "ZOR\nSRV|01\r";
  s.items = {{true, 1001, "CAD|x='1'\n", 1, "Office", false, 6, 8, 1, 2}};
  const std::string server = Check({}, s).Line();
  EXPECT_EQ(
      server,
      "ZOR OK - ZOR SRV/01  answers at 127.0.0.1:47110 (primary, active) | 'time'=0.250s;;;0;");
  EXPECT_EQ(Check({"--check", "usage"}, s).Line(),
            "ZOR OK - CAD/x='1' : 6 of 8 in use | 'CAD/x_''1'' '=6;;;0;8");
  // The failure text is cleaned the same way before it ends the CRITICAL line.
  s.up = false;
  s.failure = "line one\nline two | more";
  EXPECT_EQ(Check({}, s).Line(),
            "ZOR CRITICAL - ZOR SRV/01  does not answer: line one line two / more");
}

// A limit of 0 allows nothing: anything borrowed (or in use) is said so and counts as 100 %.
TEST(CheckEvaluationTest, ALimitOfZeroAllowsNothing) {
  ServerSnapshot s = Sample();
  // CAD has 1 in use and 1 borrowed, with both its limits at 0; Viewer has nothing at all.
  s.items = {{true, 1001, "CAD", 1, "Office", false, 1, 0, 1, 0},
             {true, 1002, "Viewer", 1, "Office", false, 0, 0, 0, 0}};
  // With a limit of 0, one borrowed license reads as 100% and none as 0%. -w 0 with one license in
  // use warns, and the maximum in the performance data is 0.
  const LineCase cases[] = {
      {{"--check", "borrow", "--item", "CAD", "--percent", "-c", "95"},
       "ZOR CRITICAL - CAD: 1 borrowed, no borrowing allowed (100%) | 'CAD'=100%;;95;0;100"},
      {{"--check", "borrow", "--item", "Viewer", "--percent", "-c", "95"},
       "ZOR OK - Viewer: 0 borrowed, no borrowing allowed (0%) | 'Viewer'=0%;;95;0;100"},
      {{"--check", "usage", "--item", "CAD", "-w", "0"},
       "ZOR WARNING - CAD: 1 in use, none licensed | 'CAD'=1;0;;0;0"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Check(c.arguments, s).Line(), c.line) << c.arguments[1];
  }
}

TEST(CheckEvaluationTest, NegativeCountersAreNoAnswer) {
  ServerSnapshot s = Sample();
  EXPECT_EQ(ImplausibleAnswer(s), "");
  // Viewer is the third item; a negative in-use count makes the answer implausible, and the
  // message names the item.
  s.items[2].inUse = -3;
  EXPECT_EQ(ImplausibleAnswer(s), "the server gave negative counters for Viewer");
}

TEST(CheckSwitchesTest, BadCommandLinesAreRefusedWithTheReason) {
  // Thresholds must be ranges that start no higher than they end, and the timeout must be a whole
  // number from 1 to 3600. Any port given with -H must be from 1 to 65535, also behind a bracketed
  // IPv6 address. An empty host before the colon gets the same message.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no server given (-H SERVER)"},
      {{"-H", "x", "--bogus"}, "unknown switch '--bogus'"},
      {{"-H", "x", "-w"}, "--warning needs a value"},
      {{"-H", "x", "-w", "ten"},
       "the threshold 'ten' is no range (write 10, 10:, ~:10, 10:20 or @10:20)"},
      {{"-H", "x", "-c", "5:1"}, "the threshold '5:1' starts above its end"},
      {{"-H", "x", "--check", "disk"},
       "unknown check 'disk' (server, license-end, usage or borrow)"},
      {{"-H", "x", "-t", "0"}, "the timeout '0' is no number of seconds from 1 to 3600"},
      {{"-H", "x", "-t", "5s"}, "the timeout '5s' is no number of seconds from 1 to 3600"},
      {{"-H", "127.0.0.1:99999"},
       "the server address '127.0.0.1:99999' has no port from 1 to 65535"},
      {{"-H", "srv:0"}, "the server address 'srv:0' has no port from 1 to 65535"},
      {{"-H", "[::1]:70000"}, "the server address '[::1]:70000' has no port from 1 to 65535"},
      {{"-H", ":47110"}, "the server address ':47110' has no port from 1 to 65535"},
  };
  for (const auto& [arguments, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseCheckSwitches(arguments, error));
    EXPECT_EQ(error, message);
  }
  std::string error;
  // A bare IPv6 address and a plain host name carry no port and are accepted.
  for (const char* server : {"127.0.0.1:65535", "srv:2", "[::1]:1", "::1", "zorsrv01.invalid"}) {
    EXPECT_TRUE(ParseCheckSwitches({"-H", server}, error)) << server << ": " << error;
  }
  // A value may follow its switch directly (-Hzorsrv) or after '='. A leading @ sets alertInside,
  // so values inside 1 to 2 alert.
  const auto ok = ParseCheckSwitches({"-Hzorsrv", "--timeout=3", "-c", "@1:2", "--percent"}, error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ok->server, "zorsrv");
  EXPECT_EQ(ok->timeoutSeconds, 3);
  EXPECT_TRUE(ok->request.percent);
  EXPECT_TRUE(ok->request.critical->alertInside);
}

}  // namespace
}  // namespace zor::monitoring
