/*
 * Tests the exporter's metrics text, its poller and its switches. RenderMetrics turns the current
 * snapshot and the last successful one into Prometheus text, or into OpenMetrics text, which is
 * the same text followed by # EOF. MetricsPoller polls on its own thread and keeps the rendered
 * texts, which Latest() hands to scrapes. ParseExporterSwitches checks the command line, including
 * the floor on the poll period.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/zorexporter/ExporterSwitches.h"
#include "app/zorexporter/MetricsPoller.h"
#include "monitoring/MetricsText.h"

namespace zor::monitoring {
namespace {

ServerSnapshot Good() {
  ServerSnapshot s;
  s.serverName = "ZORSRV01";
  s.up = true;
  s.address = "127.0.0.1:47111";
  s.role = ServerRole::Standby;
  s.licenseUnlimited = false;
  s.licenseEndUnix = 1'900'000'000;
  s.polledAtUnix = 1'700'000'000;
  // The name holds a quote, a backslash and a line feed, which the label must carry as
  // backslash-quote, double backslash and backslash-n.
  s.items = {{true, 1001, "CAD \"Pro\"\\x\nline", 2, "Field Pool", true, 1, 2, 1, 2}};
  s.connections = {3, 1, 0, 1, 0};
  return s;
}

TEST(MetricsTextTest, EveryGaugeWithItsLabels) {
  const ServerSnapshot good = Good();
  const std::string text = RenderMetrics(good, &good, MetricsFormat::Prometheus);
  // The role series is written for both roles, 1 for the server's own role and 0 for the other.
  // Only the client and borrowing client counts, 3 and 1, are checked.
  for (const char* line : {
           "zor_up{server=\"ZORSRV01\"} 1\n",
           "zor_last_successful_poll_timestamp_seconds{server=\"ZORSRV01\"} 1700000000\n",
           "zor_server_role{server=\"ZORSRV01\",role=\"standby\",address=\"127.0.0.1:47111\"} 1\n",
           "zor_server_role{server=\"ZORSRV01\",role=\"primary\",address=\"127.0.0.1:47111\"} 0\n",
           "zor_license_end_timestamp_seconds{server=\"ZORSRV01\"} 1900000000\n",
           "zor_license_unlimited{server=\"ZORSRV01\"} 0\n",
           "zor_connections{server=\"ZORSRV01\",kind=\"client\"} 3\n",
           "zor_connections{server=\"ZORSRV01\",kind=\"borrowing_client\"} 1\n",
           "zor_license_in_use{server=\"ZORSRV01\",kind=\"system\",number=\"1001\",name=\"CAD "
           "\\\"Pro\\\"\\\\x\\nline\",packet=\"2\",packet_name=\"Field Pool\",pool=\"true\"} 1\n",
           "# TYPE zor_license_borrow_limit gauge\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("# EOF"), std::string::npos);
  EXPECT_EQ(RenderMetrics(good, &good, MetricsFormat::OpenMetrics), text + "# EOF\n");
}

TEST(MetricsTextTest, ADownServerKeepsTheLastAnswersAndNeverPolledHasNone) {
  const ServerSnapshot good = Good();
  ServerSnapshot down;
  down.serverName = "ZORSRV01";
  // A snapshot with only a name stands for a failed poll: up turns 0, while the license series
  // come from the last good snapshot. With no good snapshot, the last poll time is 0 and the
  // license and role series are left out.
  const std::string stale = RenderMetrics(down, &good, MetricsFormat::Prometheus);
  EXPECT_NE(stale.find("zor_up{server=\"ZORSRV01\"} 0\n"), std::string::npos);
  EXPECT_NE(stale.find("zor_licenses{"), std::string::npos);
  const std::string never = RenderMetrics(down, nullptr, MetricsFormat::Prometheus);
  EXPECT_NE(never.find("zor_last_successful_poll_timestamp_seconds{server=\"ZORSRV01\"} 0\n"),
            std::string::npos);
  EXPECT_EQ(never.find("zor_licenses"), std::string::npos);
  EXPECT_EQ(never.find("zor_server_role"), std::string::npos);
}

TEST(MetricsPollerTest, ScrapesReadTheLastPollAndNeverAskTheServer) {
  std::atomic<int> polls{0};
  // The poll function counts its calls. With a one-hour period, only the first poll can run during
  // the test, and the last callback does nothing.
  MetricsPoller poller(
      "ZORSRV01",
      [&] {
        ++polls;
        return Good();
      },
      std::chrono::seconds(3600), [](const ServerSnapshot&) {});
  // Before Start, Latest already holds a text in which the server is down.
  EXPECT_NE(poller.Latest()->prometheus.find("zor_up{server=\"ZORSRV01\"} 0\n"), std::string::npos);
  poller.Start();
  while (poller.Latest()->prometheus.find("zor_up{server=\"ZORSRV01\"} 1\n") == std::string::npos) {
    std::this_thread::yield();
  }
  // A thousand reads must all find rendered text without adding a poll, which the count of 1 below
  // confirms.
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(poller.Latest()->openMetrics.empty());
  poller.Stop();  // wakes the poller from its hour-long wait
  EXPECT_EQ(polls, 1);
}

TEST(ExporterSwitchesTest, PollPeriodNeverBelowTheMinimumAndLoopbackByDefault) {
  std::string error;
  auto s = zor::ParseExporterSwitches({"-H", "zorsrv", "--poll-period", "2"}, error);
  ASSERT_TRUE(s) << error;
  // A period of 2 seconds is raised to the default minimum of 10; lowering the minimum to 1 lets 2
  // stand.
  EXPECT_EQ(s->pollSeconds, 10);
  EXPECT_EQ(s->listenAddress, "127.0.0.1");
  s = zor::ParseExporterSwitches(
      {"-H", "zorsrv", "--poll-period=2", "--min-poll-period", "1", "--port", "0"}, error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->pollSeconds, 2);
  EXPECT_EQ(s->port, 0);
  // Refused, each with a reason: no -H, a zero period, a port above 65535, an unknown switch, and
  // -H without its value.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--poll-period", "5"},
                                              {"-H", "x", "--poll-period", "0"},
                                              {"-H", "x", "--port", "70000"},
                                              {"-H", "x", "--verbose"},
                                              {"-H"}}) {
    EXPECT_FALSE(zor::ParseExporterSwitches(bad, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zor::monitoring
