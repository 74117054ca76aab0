/*
 * Interns UTF-16 texts as numbers. Each new text is copied into large character blocks that are
 * never moved, and its view and hash are stored under its number. An open-addressed table of
 * numbers finds an existing text by hash, and number 0 serves both as the empty text and as the
 * mark of a free slot. On a miss, Intern grows the table if needed, stores the copy and inserts
 * the new number.
 */
#include "reporting/ReportTextPool.h"

#include <algorithm>
#include <cstring>

namespace zor {

namespace {

constexpr std::size_t kBlockUnits = std::size_t{1} << 15;
constexpr std::size_t kFirstSlots = 1024;

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

}  // namespace

CReportTextPool::CReportTextPool() {
  texts_.emplace_back();
  hashes_.push_back(0);
  // The table size must stay a power of two for the masks in Intern and Grow, so 1024 doubles to
  // 2048 and so on.
  slots_.assign(kFirstSlots, 0);
}

std::uint64_t CReportTextPool::Hash(StringView text) {
  const char16_t* p = text.data();
  std::size_t n = text.size();
  std::uint64_t h = Mix(0x243F6A8885A308D3ull, n);
  // Reads four 16-bit units as one 64-bit word per step, and memcpy avoids a misaligned read. With
  // five units, one word is mixed here and the fifth goes into the tail.
  for (; n >= 4; n -= 4, p += 4) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    h = Mix(h, v);
  }
  std::uint64_t tail = 0;
  // Example: three leftover units a, b and c give tail = a | b<<16 | c<<32.
  for (std::size_t i = 0; i < n; ++i) tail |= static_cast<std::uint64_t>(p[i]) << (16 * i);
  h = Mix(h, tail);
  return h * 0xBF58476D1CE4E5B9ull ^ (h >> 31);
}

std::uint32_t CReportTextPool::Intern(StringView text) {
  // The empty text never enters the table; it is 0 without hashing.
  if (text.empty()) return kEmpty;
  const std::uint64_t hash = Hash(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t id = slots_[slot];
    if (id == 0) break;
    // The stored hash is compared first, so the texts themselves are compared only when the full
    // hashes match.
    if (hashes_[id] == hash && texts_[id] == text) return id;
  }
  // Kept at most half full, so that a search ends soon.
  if ((texts_.size() + 1) * 2 > slots_.size()) Grow();
  const auto id = static_cast<std::uint32_t>(texts_.size());
  const StringView stored = Store(text);
  hashes_.push_back(hash);
  // hashes_ and texts_ are both indexed by number and must stay the same length, so a failed push
  // of the view undoes the hash.
  try {
    texts_.push_back(stored);
  } catch (...) {
    hashes_.pop_back();
    throw;
  }
  // Grow may have doubled the table, so the probe restarts with the current mask rather than using
  // the slot where the search stopped.
  const std::size_t newMask = slots_.size() - 1;
  std::size_t slot = hash & newMask;
  while (slots_[slot] != 0) slot = (slot + 1) & newMask;
  slots_[slot] = id;
  return id;
}

StringView CReportTextPool::Store(StringView text) {
  // A new block is made when there is none or the current one lacks room; the rest of the old
  // block stays unused.
  if (blocks_.empty() || blockSize_ - blockUsed_ < text.size()) {
    // A text longer than a block gets one of its own.
    const std::size_t units = std::max(kBlockUnits, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(units));
    blockSize_ = units;
    blockUsed_ = 0;
  }
  char16_t* at = blocks_.back().get() + blockUsed_;
  std::copy(text.begin(), text.end(), at);
  blockUsed_ += text.size();
  return StringView(at, text.size());
}

void CReportTextPool::Grow() {
  std::vector<std::uint32_t> slots(slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  // Starts at 1, because the empty text, number 0, is never in the table.
  for (std::uint32_t id = 1; id < texts_.size(); ++id) {
    std::size_t slot = hashes_[id] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = id;
  }
  slots_.swap(slots);
}

void CReportTextPool::Clear() {
  texts_.resize(1);
  hashes_.resize(1);
  std::fill(slots_.begin(), slots_.end(), 0);
  // Only a single block of ordinary size is kept for reuse; otherwise every block is freed and the
  // next Store allocates a new one.
  if (blocks_.size() > 1 || blockSize_ != kBlockUnits) {
    blocks_.clear();
    blockSize_ = 0;
  }
  blockUsed_ = 0;
}

}  // namespace zor
