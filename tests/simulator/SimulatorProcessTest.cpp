// The zor-simulator program itself: started on a free loopback port, reached over gRPC, told to
// be busy by a signal, and ended by another.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/ComponentRuntime.h"
#include "platform/rpc/GrpcTransport.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace zor::tools {
namespace {

using namespace zor::platform;

// Generous, for slow machines and sanitizer builds; a healthy run needs a fraction of it.
constexpr std::chrono::seconds kProcessTimeout{30};

std::filesystem::path SimulatorPath() {
  return test::BuiltProgram("zor-simulator");
}

// The simulator with its standard output read by the test.
class SimulatorProcess {
 public:
  explicit SimulatorProcess(const std::vector<std::string>& arguments)
      : process_(SimulatorPath(), arguments) {}

  // The port of its "listening on" line; 0 when it ended without one.
  int Port() {
    const auto line = process_.WaitForLine("listening on ", kProcessTimeout);
    return line ? std::atoi(line->c_str() + std::string("listening on ").size()) : 0;
  }
  void Signal(int signal) { process_.Signal(signal); }
  // Its exit code once it ended; -1 when it did not end in time or ended by a signal.
  int Wait() { return process_.Finish(kProcessTimeout); }

 private:
  test::ChildProcess process_;
};

TEST(SimulatorProcessTest, ServesOverGrpcAndLogsTheQuestions) {
  if (!std::filesystem::exists(SimulatorPath())) GTEST_SKIP() << "zor-simulator not built";
  test::TempDir dir;
  const auto scenario = dir.Write("s.txt", "[server]\nserial = 4711\nbusy-code = 1977\n");
  SimulatorProcess simulator({"--scenario", scenario.string(), "--port", "0", "--log",
                              (dir.path() / "q.log").string(), "--report-dir",
                              (dir.path() / "logs").string(), "--busy-burst", "1"});
  const int port = simulator.Port();
  ASSERT_GT(port, 0);

  SetRemoteActivator(MakeGrpcActivator(TransportOptions{}));
  ServerInfo info{FromUtf8("127.0.0.1:" + std::to_string(port)), std::nullopt};
  std::shared_ptr<IZorLicenseServer> object;
  ASSERT_EQ(CoCreateInstanceEx(kClsidZorLicenseServer3, CLSCTX_SERVER, &info, kIidZorLicenseServer3,
                               &object),
            S_OK);
  auto ask = [&](std::int32_t op, std::string* text) {
    std::vector<std::uint8_t> buffer(66, 'E');
    buffer[64] = 0;
    std::int32_t value = 0;
    std::uint32_t size = 64;
    std::int32_t status = -1;
    EXPECT_EQ(object->Call(0, op, 0, 0, &value, buffer, &size, &status), S_OK);
    *text = reinterpret_cast<const char*>(buffer.data());
    return status;
  };
  std::string text;
  EXPECT_EQ(ask(1403, &text), 0);
  EXPECT_EQ(text, "4711");

  simulator.Signal(SIGUSR1);
  // The signal arrives on its own time; the burst is one call, which ends it.
  int status = 0;
  for (int i = 0; i < 1000 && (status = ask(1403, &text)) == 0; ++i) {
  }
  EXPECT_EQ(status, 1977);
  EXPECT_EQ(ask(1403, &text), 0);

  simulator.Signal(SIGTERM);
  EXPECT_EQ(simulator.Wait(), 0);
  object.reset();
  SetRemoteActivator(nullptr);
  const std::string log = test::TempDir::Read(dir.path() / "q.log");
  EXPECT_NE(log.find("activate generation=3"), std::string::npos) << log;
  EXPECT_NE(log.find("operation=1403 p1=0 p2=0 value=0 size=64 -> status=1977"), std::string::npos)
      << log;
}

TEST(SimulatorProcessTest, RefusesABadScenarioWithItsLine) {
  if (!std::filesystem::exists(SimulatorPath())) GTEST_SKIP() << "zor-simulator not built";
  test::TempDir dir;
  const auto scenario = dir.Write("s.txt", "[server]\nversion = 0x1FFFF\n");
  SimulatorProcess simulator({"--scenario", scenario.string(), "--port", "0"});
  EXPECT_EQ(simulator.Port(), 0);
  EXPECT_EQ(simulator.Wait(), 1);
}

}  // namespace
}  // namespace zor::tools
