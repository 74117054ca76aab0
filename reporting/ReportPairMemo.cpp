#include "reporting/ReportPairMemo.h"

#include <cstring>

namespace zor {

namespace {

// The length and the first and last four code units: names differ there, and the slot's own
// comparison settles the rest.
std::uint64_t Mix(std::uint64_t h, StringView text) {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  const std::size_t n = text.size();
  const std::size_t part = n < 4 ? n : 4;
  if (part > 0) {
    std::memcpy(&head, text.data(), part * sizeof(char16_t));
    std::memcpy(&tail, text.data() + (n - part), part * sizeof(char16_t));
  }
  h = (h ^ head ^ n) * 0x9E3779B97F4A7C15ull;
  h = (h ^ (h >> 29) ^ tail) * 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

bool SameUnits(const char16_t* kept, StringView text) {
  return text.empty() || std::memcmp(kept, text.data(), text.size() * sizeof(char16_t)) == 0;
}

void CopyUnits(char16_t* to, StringView text) {
  if (!text.empty()) std::memcpy(to, text.data(), text.size() * sizeof(char16_t));
}

}  // namespace

std::size_t CReportPairMemo::PlaceOf(StringView first, StringView second) {
  const std::uint64_t h = Mix(Mix(0x243F6A8885A308D3ull, first), second);
  return (static_cast<std::size_t>(h >> 32) & (kSlots / kWays - 1)) * kWays;
}

const bool* CReportPairMemo::Find(StringView first, StringView second) const {
  if (!slots_) return nullptr;
  const std::size_t place = PlaceOf(first, second);
  for (std::size_t way = 0; way < kWays; ++way) {
    const Slot& slot = slots_[place + way];
    if (!slot.used) return nullptr;  // slots are filled from the first
    if (slot.firstLength != first.size() || slot.secondLength != second.size()) continue;
    // Equal or not is all that is asked: a byte comparison, not an ordering of code units.
    if (SameUnits(slot.text, first) && SameUnits(slot.text + first.size(), second)) {
      return &slot.answer;
    }
  }
  return nullptr;
}

void CReportPairMemo::Keep(StringView first, StringView second, bool answer) {
  if (first.size() + second.size() > kSlotUnits) return;
  if (!slots_) slots_ = std::make_unique<Slot[]>(kSlots);
  Slot* place = &slots_[PlaceOf(first, second)];
  for (std::size_t way = kWays - 1; way > 0; --way) place[way] = place[way - 1];
  Slot& slot = place[0];
  slot.firstLength = static_cast<std::uint16_t>(first.size());
  slot.secondLength = static_cast<std::uint16_t>(second.size());
  CopyUnits(slot.text, first);
  CopyUnits(slot.text + first.size(), second);
  slot.answer = answer;
  slot.used = true;
}

}  // namespace zor
