// Sorting of the list pages: the header-click rule and the comparisons of both lists.
#pragma once

#include <cstdint>

#include "app/LayoutSettings.h"
#include "serverdata/LicenseMaps.h"
#include "serverdata/ZorUserData.h"

namespace zor {

// A header click: ignored (false) with fewer than 2 rows or column -1; the sort column again
// switches the order (descending becomes ascending, anything else descending); another column
// sorts ascending.
bool ApplyHeaderClick(SortState& state, std::int32_t column, std::size_t rowCount);

// Ascending results (negative: a before b), negated for descending. A missing record sorts before
// a present one.
int CompareLicenseItems(const LicenseItem* a, const LicenseItem* b, const SortState& state);
int CompareConnections(const _zoruserdata* a, const _zoruserdata* b, const SortState& state);

}  // namespace zor
