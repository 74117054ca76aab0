#include "platform/Diagnostics.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace zor::platform {
namespace {

std::atomic<bool> g_silent{false};

// One lock for the sink and the writing, so that lines from several threads stay whole.
std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}
std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

}  // namespace

void WriteDiagnostic(std::string_view line) {
  if (g_silent.load()) return;
  const std::lock_guard<std::mutex> hold(SinkLock());
  if (Sink()) {
    Sink()(line);
    return;
  }
  std::string text(line);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void SetDiagnosticsSilent(bool silent) {
  g_silent.store(silent);
}

void SetDiagnosticSink(std::function<void(std::string_view)> sink) {
  const std::lock_guard<std::mutex> hold(SinkLock());
  Sink() = std::move(sink);
}

}  // namespace zor::platform
