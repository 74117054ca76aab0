// Polls the server on its own period in a thread of its own and keeps the metrics of the last
// poll, so that scrapes, however many, never reach the server.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "monitoring/ServerSnapshot.h"

namespace zor {

class MetricsPoller {
 public:
  struct Texts {
    std::string prometheus;
    std::string openMetrics;
  };
  using Poll = std::function<monitoring::ServerSnapshot()>;
  // Told of each poll that reached the server or failed after one that did not (or did).
  using Report = std::function<void(const monitoring::ServerSnapshot&)>;

  MetricsPoller(std::string serverName, Poll poll, std::chrono::seconds period, Report report);
  ~MetricsPoller();
  MetricsPoller(const MetricsPoller&) = delete;
  MetricsPoller& operator=(const MetricsPoller&) = delete;

  void Start();
  void Stop();
  // Stop(), but waits at most `limit` for a poll under way; false when it is still running (the
  // caller then ends the process).
  bool StopWithin(std::chrono::milliseconds limit);
  // The metrics of the last poll; before the first one ends, the server shows as down.
  std::shared_ptr<const Texts> Latest() const;

 private:
  void Run();
  void RunPolls();
  void Publish(const monitoring::ServerSnapshot& latest);

  Poll poll_;
  std::chrono::seconds period_;
  Report report_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool finished_ = false;  // Run() has returned
  std::shared_ptr<const Texts> latest_;
  std::optional<monitoring::ServerSnapshot> lastGood_;
  std::thread thread_;
};

}  // namespace zor
