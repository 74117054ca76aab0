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
  // share in (0, 1]; 0 without holds.
  std::int64_t Quantile(double share) const;

 private:
  static std::size_t Bin(std::int64_t seconds);
  static std::int64_t Seconds(std::size_t bin);

  std::vector<std::uint32_t> bins_;  // made at the first hold
  std::uint64_t count_ = 0;
  std::int64_t longest_ = 0;
};

}  // namespace zor::usage
