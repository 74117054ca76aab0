/*
 * Gives the process one shared Sleeper whose SleepMs blocks the calling thread with
 * std::this_thread::sleep_for for the milliseconds asked.
 */
#include "server/Sleeper.h"

#include <chrono>
#include <thread>

namespace zor {
namespace {

class ThreadSleeper final : public Sleeper {
 public:
  void SleepMs(std::uint32_t milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

Sleeper& SystemSleeper() {
  static ThreadSleeper sleeper;
  return sleeper;
}

}  // namespace zor
