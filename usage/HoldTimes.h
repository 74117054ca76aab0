// The distribution of hold times in bounded memory: to the second below an hour, to the minute
// below a week, to the hour beyond. A quantile is the smallest hold time that at least that share
// of the holds does not exceed (nearest rank), at the resolution of its range.
#pragma once

#include <cstdint>
#include <vector>

namespace zor::usage {

class CHoldTimes {
 public:
  void Add(std::int64_t seconds);
  std::uint64_t Count() const { return count_; }
  std::int64_t Longest() const { return longest_; }
  // share in (0, 1]; 0 without holds. Not const: it counts the holds kept back first.
  std::int64_t Quantile(double share);

 private:
  static std::size_t Bin(std::int64_t seconds);
  static std::int64_t Seconds(std::size_t bin);
  void Settle();

  std::vector<std::uint32_t> bins_;  // made at the first hold
  // Holds not yet in their bins: counted in bursts, so the large bins of one series are in the
  // cache while they are counted rather than fetched once a hold, between other series' work.
  std::vector<std::uint32_t> pending_;
  std::uint64_t count_ = 0;
  std::int64_t longest_ = 0;
};

}  // namespace zor::usage
