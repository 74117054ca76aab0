// A column's filter answers by the two texts its cell is made from (a name and its domain), so
// that the many rows of the same few users skip making the cell. Direct-mapped: a pair that
// meets another in its slot replaces it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/String.h"

namespace zor {

class CReportPairMemo {
 public:
  // The answer kept for the pair, or nullptr.
  const bool* Find(StringView first, StringView second) const;
  // May throw std::bad_alloc.
  void Keep(StringView first, StringView second, bool answer);

 private:
  static constexpr std::size_t kSlots = 4096;
  struct Slot {
    String first;
    String second;
    bool answer = false;
    bool used = false;
  };
  static std::size_t SlotOf(StringView first, StringView second);

  std::vector<Slot> slots_;
};

}  // namespace zor
