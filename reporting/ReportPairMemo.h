// A column's filter answers by the two texts its cell is made from (a name and its domain), so
// that the many rows of the same few users skip making the cell. Two slots a place: a new pair
// moves the newer of the two aside and drops the older, so that two pairs that meet at one place
// both stay. A slot holds its pair's text itself, so that a look-up reads one place in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/String.h"

namespace zor {

class CReportPairMemo {
 public:
  // The answer kept for the pair, or nullptr.
  const bool* Find(StringView first, StringView second) const;
  // A pair too long for a slot is not kept. May throw std::bad_alloc.
  void Keep(StringView first, StringView second, bool answer);

 private:
  static constexpr std::size_t kSlots = 4096;
  static constexpr std::size_t kWays = 2;
  static constexpr std::size_t kSlotUnits = 61;  // a slot fills two cache lines
  struct alignas(64) Slot {
    std::uint16_t firstLength = 0;
    std::uint16_t secondLength = 0;
    bool used = false;
    bool answer = false;
    char16_t text[kSlotUnits];  // the first text, then the second
  };
  // The first slot of the pair's place.
  static std::size_t PlaceOf(StringView first, StringView second);

  std::unique_ptr<Slot[]> slots_;
};

}  // namespace zor
