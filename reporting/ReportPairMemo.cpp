#include "reporting/ReportPairMemo.h"

#include <cstring>

namespace zor {

namespace {

// Four code units at a time, multiplied in: enough spread for a few hundred names.
std::uint64_t Mix(std::uint64_t h, StringView text) {
  const char16_t* p = text.data();
  std::size_t n = text.size();
  for (; n >= 4; n -= 4, p += 4) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  std::uint64_t last = 0;
  std::memcpy(&last, p, n * sizeof(char16_t));
  h = (h ^ last ^ (text.size() << 56)) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

}  // namespace

std::size_t CReportPairMemo::SlotOf(StringView first, StringView second) {
  const std::uint64_t h = Mix(Mix(0x243F6A8885A308D3ull, first), second);
  return static_cast<std::size_t>(h >> 32) & (kSlots - 1);
}

const bool* CReportPairMemo::Find(StringView first, StringView second) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[SlotOf(first, second)];
  if (!slot.used || slot.first != first || slot.second != second) return nullptr;
  return &slot.answer;
}

void CReportPairMemo::Keep(StringView first, StringView second, bool answer) {
  if (slots_.empty()) slots_.resize(kSlots);
  Slot& slot = slots_[SlotOf(first, second)];
  slot.first.assign(first);
  slot.second.assign(second);
  slot.answer = answer;
  slot.used = true;
}

}  // namespace zor
