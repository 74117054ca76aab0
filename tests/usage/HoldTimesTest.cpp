// The hold-time distribution keeps holds back and counts them in bursts: every hold must reach
// the quantiles, those counted in a burst and those still kept back alike.
#include <gtest/gtest.h>

#include "usage/HoldTimes.h"

namespace zor::usage {
namespace {

TEST(HoldTimes, QuantilesCountEveryHoldAcrossBursts) {
  for (const int count : {1, 1024, 1025, 3000}) {
    CHoldTimes holds;
    // 0 .. count-1 seconds, backwards: each below an hour has a bin of its own.
    for (int i = count - 1; i >= 0; --i) holds.Add(i);
    EXPECT_EQ(holds.Count(), static_cast<std::uint64_t>(count)) << count;
    EXPECT_EQ(holds.Longest(), count - 1) << count;
    // Nearest rank: the smallest hold that at least that share does not exceed.
    EXPECT_EQ(holds.Quantile(0.5), (count + 1) / 2 - 1) << count;
    EXPECT_EQ(holds.Quantile(0.9), (9 * count + 9) / 10 - 1) << count;
    EXPECT_EQ(holds.Quantile(1.0), count - 1) << count;
  }
}

}  // namespace
}  // namespace zor::usage
