// zor-check: a monitoring plugin for ZOR servers. One status line with performance data on
// standard output; exit status 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "app/LITNameSource.h"
#include "app/MonitoringStart.h"
#include "app/zorcheck/CheckSwitches.h"
#include "foundation/DateTime.h"
#include "monitoring/SnapshotTaker.h"
#include "platform/rpc/GrpcTransport.h"
#include "zor-check_usage.h"

namespace {

using zor::monitoring::CheckResult;
using zor::monitoring::CheckState;

// How long past its time the check may take before it is ended from outside.
constexpr int kWatchdogGraceSeconds = 2;

int Print(const CheckResult& result) {
  const std::string line = result.Line() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return static_cast<int>(result.state);
}

// Ends the process with UNKNOWN when the check has not finished in time: a call that hangs in
// the transport cannot be interrupted any other way.
class Watchdog {
 public:
  Watchdog(int seconds, std::string line) : line_(std::move(line)) {
    thread_ = std::thread([this, seconds] {
      std::unique_lock lock(mutex_);
      if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
        std::fwrite(line_.data(), 1, line_.size(), stdout);
        std::fflush(stdout);
        ::_exit(static_cast<int>(CheckState::Unknown));
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::string line_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = zor::AnswerUsageSwitches(argc, argv, zor::kProgramUsage)) {
    return *answered;
  }
  std::string error;
  const auto switches =
      zor::ParseCheckSwitches(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!switches) {
    Print(zor::monitoring::UnknownResult(error));
    std::fwrite(zor::kProgramUsage.text.data(), 1, zor::kProgramUsage.text.size(), stdout);
    return static_cast<int>(CheckState::Unknown);
  }
  try {
    // The check's time is the transport's: a server a slow link away is waited for (connecting
    // included) until the time is spent, and a server that has not answered by then does not
    // answer.
    const std::chrono::seconds timeout(switches->timeoutSeconds);
    auto transport = zor::platform::TransportOptions::FromEnvironment();
    transport.deadline = timeout;
    transport.endBy = std::chrono::system_clock::now() + timeout;
    zor::platform::InstallGrpcTransport(transport);
    zor::CMonitorManagerCL manager;
    CheckResult result;
    {
      // Stopped before the verdict is printed, so that only one line is ever written. It only
      // catches what hangs outside a server call, so it waits a little longer than the calls.
      const Watchdog watchdog(
          switches->timeoutSeconds + kWatchdogGraceSeconds,
          zor::monitoring::UnknownResult("no answer from " + switches->server + " within " +
                                         std::to_string(switches->timeoutSeconds) +
                                         (switches->timeoutSeconds == 1 ? " second" : " seconds"))
                  .Line() +
              "\n");
      zor::CLITFile nameTable;
      zor::StartMonitoringProgram(manager, nameTable);
      const zor::CLITNameSource names(nameTable);
      const zor::monitoring::ServerSnapshot snapshot =
          zor::monitoring::TakeSnapshot(manager, zor::FromLocal(switches->server), &names);
      result = zor::monitoring::EvaluateCheck(snapshot, switches->request,
                                              zor::SystemClock().NowUnixSeconds());
    }
    manager.ReleaseProcessResources();
    return Print(result);
  } catch (const std::bad_alloc&) {
    return Print(zor::monitoring::UnknownResult("out of memory"));
  }
}
