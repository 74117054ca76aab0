// How many lines of the server's report stream one call asks for. A run nobody watches asks for
// the most at once. A run the user watches (its progress shown, Cancel offered) starts with one
// line and grows while the server answers quickly, and shrinks when it answers slowly: its
// progress then moves and Cancel is heard between the server's answers, and a slow server is
// never given more lines than it can answer within a call's deadline.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zor {

class StreamRunSize {
 public:
  // An answer this quick lets the next run grow, one this slow makes it shrink. Quick is generous:
  // over a slow network one line and many take about as long, and one line a call would make a
  // long log take hours.
  static constexpr std::chrono::milliseconds kQuick{400};
  static constexpr std::chrono::milliseconds kSlow{1600};
  static constexpr std::uint32_t kGrowth = 4;

  StreamRunSize(std::uint32_t most, bool watched)
      : most_(std::max<std::uint32_t>(1, most)), lines_(watched ? 1 : most_), watched_(watched) {}

  std::uint32_t Lines() const { return lines_; }

  // A call asked for Lines() and got `got` lines after `took`. The size changes in steps, so
  // that runs of equal size follow each other (the transport reads such a run ahead).
  void Answered(std::chrono::steady_clock::duration took, std::size_t got) {
    if (!watched_) return;
    if (took > kSlow) {
      lines_ = std::max<std::uint32_t>(1, lines_ / kGrowth);
    } else if (took < kQuick && got >= lines_) {
      lines_ = std::min(most_, lines_ * kGrowth);
    }
  }

 private:
  std::uint32_t most_;
  std::uint32_t lines_;
  bool watched_;
};

}  // namespace zor
