/*
 * Runs poll_ on its own thread once per period and republishes both metric texts after every poll
 * as an immutable shared_ptr that Latest() hands to any thread. stopping_ and finished_ share
 * mutex_, which lets Stop() and StopWithin() end the wait between polls and learn when the thread
 * is done.
 */
#include "app/zorexporter/MetricsPoller.h"

#include "monitoring/MetricsText.h"

namespace zor {

MetricsPoller::MetricsPoller(std::string serverName, Poll poll, std::chrono::seconds period,
                             Report report)
    : poll_(std::move(poll)), period_(period), report_(std::move(report)) {
  // Publishing a snapshot with only the name set means Latest() is never null, even before
  // Start().
  monitoring::ServerSnapshot none;
  none.serverName = std::move(serverName);
  Publish(none);
}

MetricsPoller::~MetricsPoller() {
  Stop();
}

void MetricsPoller::Start() {
  thread_ = std::thread([this] { Run(); });
}

void MetricsPoller::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool MetricsPoller::StopWithin(std::chrono::milliseconds limit) {
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    if (thread_.joinable() && !wake_.wait_for(lock, limit, [this] { return finished_; })) {
      return false;
    }
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

std::shared_ptr<const MetricsPoller::Texts> MetricsPoller::Latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

void MetricsPoller::Publish(const monitoring::ServerSnapshot& latest) {
  if (latest.up) lastGood_ = latest;
  const monitoring::ServerSnapshot* good = lastGood_ ? &*lastGood_ : nullptr;
  auto texts = std::make_shared<Texts>();
  texts->prometheus =
      monitoring::RenderMetrics(latest, good, monitoring::MetricsFormat::Prometheus);
  texts->openMetrics =
      monitoring::RenderMetrics(latest, good, monitoring::MetricsFormat::OpenMetrics);
  // Both texts are rendered outside the lock, and readers keep whichever Texts they already hold.
  std::lock_guard lock(mutex_);
  latest_ = std::move(texts);
}

void MetricsPoller::Run() {
  RunPolls();
  std::lock_guard lock(mutex_);
  finished_ = true;
  wake_.notify_all();
}

void MetricsPoller::RunPolls() {
  bool wasUp = false;
  bool first = true;
  for (;;) {
    // The next poll is due a whole period after this one began, however long it took.
    const auto due = std::chrono::steady_clock::now() + period_;
    const monitoring::ServerSnapshot snapshot = poll_();
    // Only the first result and each change of up are reported: for up, up, down, up, polls 1, 3
    // and 4 are reported.
    if (first || snapshot.up != wasUp) report_(snapshot);
    first = false;
    wasUp = snapshot.up;
    Publish(snapshot);
    std::unique_lock lock(mutex_);
    // This returns true only once stopping_ is set. A poll that overran its period finds due
    // already past and starts the next one at once.
    if (wake_.wait_until(lock, due, [this] { return stopping_; })) return;
  }
}

}  // namespace zor
