// The rows of the License page: one copy of each license item of the model, so that the list never
// points into maps that a load empties.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "serverdata/LicenseMaps.h"

namespace zor {

// What identifies an item across loads: packet, kind and item number.
struct LicenseRowKey {
  std::uint16_t packetId = 0;
  bool isSystem = false;
  std::uint16_t itemId = 0;
  bool operator==(const LicenseRowKey&) const = default;
};
LicenseRowKey KeyOf(const LicenseItem& item);

// The items of the maps, systems first, each pool item carrying its pool's smallest total and
// borrow limit as its total and limit.
std::vector<LicenseItem> BuildLicenseRows(const CMapLicensePoolData& pools,
                                          const CMapLicenseItemData& systems,
                                          const CMapLicenseItemData& modules);

// Copies the fresh values into the rows of the same key, keeping the rows' order. Rows without a
// fresh item keep their values.
void UpdateLicenseRows(std::vector<LicenseItem>& rows, const std::vector<LicenseItem>& fresh);

// The index of the first row with the key, or none.
std::optional<std::size_t> FindLicenseRow(const std::vector<LicenseItem>& rows,
                                          const LicenseRowKey& key);

}  // namespace zor
