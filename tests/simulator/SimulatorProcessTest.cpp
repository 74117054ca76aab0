// The zor-simulator program itself: started on a free loopback port, reached over gRPC, told to
// be busy by a signal, and ended by another.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/ComponentRuntime.h"
#include "platform/rpc/GrpcTransport.h"
#include "support/TempDir.h"

extern char** environ;

namespace zor::tools {
namespace {

using namespace zor::platform;

// The program lies in the build's bin/ folder, beside the test programs' folder.
std::filesystem::path SimulatorPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" /
         "zor-simulator";
}

class SimulatorProcess {
 public:
  explicit SimulatorProcess(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all{SimulatorPath().string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    output_ = ::fdopen(pipeFds[0], "r");
  }
  ~SimulatorProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) std::fclose(output_);
  }

  // The port of its "listening on" line; 0 when it ended without one.
  int Port() {
    char line[128];
    while (output_ != nullptr && std::fgets(line, sizeof line, output_) != nullptr) {
      int port = 0;
      if (std::sscanf(line, "listening on %d", &port) == 1) return port;
    }
    return 0;
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* output_ = nullptr;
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
