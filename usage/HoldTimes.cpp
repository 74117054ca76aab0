/*
 * Collects hold times into fixed bins: one per second below an hour, one per minute up to a week,
 * and one per hour for two years beyond, with the last bin taking anything longer. Add queues bin
 * numbers in pending_, and Settle counts them into bins_ in batches. Quantile settles first, then
 * walks the bins in order.
 */
#include "usage/HoldTimes.h"

#include <algorithm>
#include <cmath>

namespace zor::usage {
namespace {

constexpr std::int64_t kSecondBins = 3600;
constexpr std::int64_t kMinuteBins = 7 * 24 * 60 - 60;  // from an hour to a week
constexpr std::int64_t kHourBins = 2 * 366 * 24;        // from a week to two years
constexpr std::size_t kBins = kSecondBins + kMinuteBins + kHourBins;
constexpr std::size_t kPending = 1024;

}  // namespace

std::size_t CHoldTimes::Bin(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < kSecondBins) return static_cast<std::size_t>(seconds);
  // For example, 7265 s gives 121 - 60 = 61, so bin 3661; Seconds(3661) returns (61 + 60) * 60 =
  // 7260, the start of that minute.
  const std::int64_t minutes = seconds / 60 - 60;
  if (minutes < kMinuteBins) return static_cast<std::size_t>(kSecondBins + minutes);
  const std::int64_t hours = seconds / 3600 - 7 * 24;
  if (hours < kHourBins) return static_cast<std::size_t>(kSecondBins + kMinuteBins + hours);
  return kBins - 1;
}

std::int64_t CHoldTimes::Seconds(std::size_t bin) {
  const auto b = static_cast<std::int64_t>(bin);
  if (b < kSecondBins) return b;
  if (b < kSecondBins + kMinuteBins) return (b - kSecondBins + 60) * 60;
  return (b - kSecondBins - kMinuteBins + 7 * 24) * 3600;
}

void CHoldTimes::Add(std::int64_t seconds) {
  if (pending_.capacity() == 0) pending_.reserve(kPending);
  pending_.push_back(static_cast<std::uint32_t>(Bin(seconds)));
  // Settling as soon as kPending is reached keeps the reserved buffer from reallocating.
  if (pending_.size() == kPending) Settle();
  ++count_;
  if (seconds > longest_) longest_ = seconds;
}

void CHoldTimes::Settle() {
  if (pending_.empty()) return;
  if (bins_.empty()) bins_.assign(kBins, 0);
  for (const std::uint32_t bin : pending_) ++bins_[bin];
  pending_.clear();
}

std::int64_t CHoldTimes::Quantile(double share) {
  Settle();
  if (count_ == 0) return 0;
  // Nearest rank: share 0.9 of 10 holds is rank 9. The epsilon keeps a product a hair above an
  // integer from rounding up, and the rank is at least 1.
  const auto rank = static_cast<std::uint64_t>(
      std::max(1.0, std::ceil(share * static_cast<double>(count_) - 1e-9)));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < bins_.size(); ++i) {
    seen += bins_[i];
    if (seen >= rank) return std::min(Seconds(i), longest_);
  }
  return longest_;
}

}  // namespace zor::usage
