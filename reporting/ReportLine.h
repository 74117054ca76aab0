// One data line being built: the cells known at once, and slots for the values that are filled
// per system or module entry (module, state, counts) or per event of a summary. Slots are
// positions, not marker texts, so a value never changes because another one contains "%1".
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/String.h"

namespace zor {

class CReportLine {
 public:
  // The placeholders "%0" to "%9" and "%a": 0 date-time of a summary, 1 module, 2 state (list)
  // or bundle (summary), 3 to 8 the counts, 9 log source, 10 single-log mark.
  enum Slot : std::uint8_t {
    kSlotDateTime = 0,
    kSlotModule = 1,
    kSlotState = 2,
    kSlotBundle = 2,
    kSlotIssued = 3,
    kSlotInUse = 4,
    kSlotBorrowIssued = 5,
    kSlotBorrowed = 6,
    kSlotFree = 7,
    kSlotChanging = 8,
    kSlotLogFrom = 9,
    kSlotSingleLog = 10,
  };
  static constexpr int kSlotCount = 11;

  explicit CReportLine(char16_t separator = u'\t') : separator_(separator) {}

  void SetSeparator(char16_t separator) { separator_ = separator; }
  // Empties the line (the slot values stay until they are set again).
  void Clear();
  // Appends a cell, behind the separator unless it is the first.
  void AddCell(StringView text);
  void AddSlot(Slot slot);
  String& Value(int slot) { return values_[slot]; }
  void SetAllValues(StringView value);

  // The line with every slot filled, into `out` (emptied first).
  void Render(String& out) const;

 private:
  void Separate();

  char16_t separator_;
  bool empty_ = true;
  String text_;
  std::vector<std::pair<std::size_t, std::uint8_t>> slots_;
  String values_[kSlotCount];
};

}  // namespace zor
