/*
 * Sorts the two list pages. ApplyHeaderClick updates the shared SortState from a header click, and
 * the compare functions read that state's column and order to rank two records. Each comparison is
 * worked out ascending, reduced to -1, 0 or 1, and negated at the end for descending.
 */
#include "ui/logic/ListSorting.h"

namespace zor {
namespace {

template <typename T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int Sign(int value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

double TimeOrZero(const DateTimeValue& time) {
  return time.IsValid() ? time.Value() : 0.0;
}

int Directed(int ascending, const SortState& state) {
  return state.order == SortState::kDescending ? -ascending : ascending;
}

}  // namespace

// Example: with column 2 ascending, a click on 2 gives descending, and a later click on 3 gives
// column 3 ascending.
bool ApplyHeaderClick(SortState& state, std::int32_t column, std::size_t rowCount) {
  if (rowCount < 2 || column == -1) return false;
  if (column == state.column) {
    state.order =
        state.order == SortState::kDescending ? SortState::kAscending : SortState::kDescending;
  } else {
    state.column = column;
    state.order = SortState::kAscending;
  }
  return true;
}

int CompareLicenseItems(const LicenseItem* a, const LicenseItem* b, const SortState& state) {
  int result = 0;
  if (a == nullptr || b == nullptr) {
    // false orders before true, so a null record gets -1 against a present one and two nulls are
    // equal. Directed still negates this, so in descending order nulls come last.
    result = Order(a != nullptr, b != nullptr);
  } else {
    switch (state.column) {
      case 0:
        // Systems first.
        result = a->isSystem != b->isSystem ? (a->isSystem ? -1 : 1)
                                            : Sign(CompareNoCase(a->name, b->name));
        break;
      case 1:
        result = Order(a->itemId, b->itemId);
        break;
      case 2:
        result = Sign(CompareNoCase(a->packetName, b->packetName));
        break;
      case 3:
        result = a->inUse != b->inUse ? Order(a->inUse, b->inUse) : Order(a->total, b->total);
        break;
      case 4:
        result = a->borrowed != b->borrowed ? Order(a->borrowed, b->borrowed)
                                            : Order(a->borrowLimit, b->borrowLimit);
        break;
      case 5:
        result = Order(a->unitCount, b->unitCount);
        break;
      // An unknown column leaves every pair equal.
      default:
        break;
    }
  }
  return Directed(result, state);
}

int CompareConnections(const _zoruserdata* a, const _zoruserdata* b, const SortState& state) {
  int result = 0;
  if (a == nullptr || b == nullptr) {
    result = Order(a != nullptr, b != nullptr);
  } else {
    switch (state.column) {
      case 0:
        result = Sign(CompareNoCase(a->computer, b->computer));
        break;
      case 1:
        result = Sign(CompareNoCase(a->user, b->user));
        break;
      case 2:
        // Ids compare as unsigned, so a negative id such as -1 ranks after every non-negative one,
        // matching the unsigned text the user list prints for it.
        result = Order(static_cast<std::uint32_t>(a->connectionId),
                       static_cast<std::uint32_t>(b->connectionId));
        break;
      case 3:
        // An invalid time counts as 0.0 and so ties with any valid time whose value is 0.0.
        result = Order(TimeOrZero(a->loginTime), TimeOrZero(b->loginTime));
        break;
      case 4:
        result = Order(TimeOrZero(a->borrowedUntil), TimeOrZero(b->borrowedUntil));
        break;
      default:
        break;
    }
  }
  return Directed(result, state);
}

}  // namespace zor
