#include "reporting/ReportPairMemo.h"

namespace zor {

std::size_t CReportPairMemo::SlotOf(StringView first, StringView second) {
  // FNV-1a over both texts, with the length of the first between them.
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](std::uint64_t unit) {
    h ^= unit;
    h *= 0x100000001b3ull;
  };
  for (char16_t c : first) mix(c);
  mix(0x10000u + first.size());
  for (char16_t c : second) mix(c);
  return static_cast<std::size_t>(h ^ (h >> 32)) & (kSlots - 1);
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
