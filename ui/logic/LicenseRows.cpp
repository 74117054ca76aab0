/*
 * Builds the License page's rows as copies of the system and module items, then refreshes those
 * rows in place by key, so the list keeps its order across loads. BuildLicenseRows copies each map
 * in its iteration order and overwrites each pool item's total and borrow limit from its pool.
 * UpdateLicenseRows and FindLicenseRow match rows through KeyOf.
 */
#include "ui/logic/LicenseRows.h"

#include <unordered_map>

namespace zor {
namespace {

// The item number takes bits 0-15, the kind bit 16 and the packet bits 17 up, so distinct keys
// never collide. Packet 2, system, item 5 gives 262144 + 65536 + 5 = 327685.
std::uint64_t Packed(const LicenseRowKey& key) {
  return (std::uint64_t{key.packetId} << 17) | (std::uint64_t{key.isSystem} << 16) | key.itemId;
}

void AppendItems(const CMapLicenseItemData& map, const CMapLicensePoolData& pools,
                 std::vector<LicenseItem>& rows) {
  const LicensePool* pool = nullptr;
  for (const auto& [key, item] : map) {
    LicenseItem row = *item;
    if (row.isPool) {
      // The lookup is kept while consecutive items belong to the same pool.
      if (pool == nullptr || pool->packetId != row.packetId) pool = pools.Lookup(row.packetId);
      // If the pools map lacks the pool, the item keeps its own total and limit. The pointer stays
      // null, so the next pool item looks it up again.
      if (pool != nullptr) {
        row.total = pool->minTotal;
        row.borrowLimit = pool->minBorrowLimit;
      }
    }
    rows.push_back(std::move(row));
  }
}

}  // namespace

LicenseRowKey KeyOf(const LicenseItem& item) {
  return LicenseRowKey{item.packetId, item.isSystem, item.itemId};
}

std::vector<LicenseItem> BuildLicenseRows(const CMapLicensePoolData& pools,
                                          const CMapLicenseItemData& systems,
                                          const CMapLicenseItemData& modules) {
  std::vector<LicenseItem> rows;
  rows.reserve(systems.GetCount() + modules.GetCount());
  AppendItems(systems, pools, rows);
  AppendItems(modules, pools, rows);
  return rows;
}

void UpdateLicenseRows(std::vector<LicenseItem>& rows, const std::vector<LicenseItem>& fresh) {
  std::unordered_map<std::uint64_t, const LicenseItem*> byKey;
  byKey.reserve(fresh.size());
  // With a duplicate key, emplace keeps the first fresh item. Fresh items that match no row are
  // not added.
  for (const LicenseItem& item : fresh) byKey.emplace(Packed(KeyOf(item)), &item);
  for (LicenseItem& row : rows) {
    const auto it = byKey.find(Packed(KeyOf(row)));
    if (it != byKey.end()) row = *it->second;
  }
}

std::optional<std::size_t> FindLicenseRow(const std::vector<LicenseItem>& rows,
                                          const LicenseRowKey& key) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (KeyOf(rows[i]) == key) return i;
  }
  return std::nullopt;
}

}  // namespace zor
