// Pauses of the calling thread, replaceable so that tests of busy repetition never sleep.
#pragma once

#include <cstdint>

namespace zor {

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void SleepMs(std::uint32_t milliseconds) = 0;
};

// Blocks the thread for the time asked.
Sleeper& SystemSleeper();

}  // namespace zor
