/*
 * Keyed maps that own their license items and pools through unique_ptr, so a returned pointer
 * stays valid while its entry remains, even as the map grows.
 */
#include "serverdata/LicenseMaps.h"

#include <new>

namespace zor {

LicenseItem* CMapLicenseItemData::FindOrAdd(std::uint16_t packetId, std::uint16_t itemId) {
  const std::uint32_t key = Key(packetId, itemId);
  // An existing entry is returned untouched; only a new one gets its ids set here.
  if (const auto it = map_.find(key); it != map_.end()) return it->second.get();
  try {
    auto item = std::make_unique<LicenseItem>();
    item->packetId = packetId;
    item->itemId = itemId;
    LicenseItem* const stored = item.get();
    map_.emplace(key, std::move(item));
    return stored;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const LicenseItem* CMapLicenseItemData::Lookup(std::uint16_t packetId, std::uint16_t itemId) const {
  const auto it = map_.find(Key(packetId, itemId));
  return it != map_.end() ? it->second.get() : nullptr;
}

LicensePool* CMapLicensePoolData::FindOrAdd(std::uint16_t packetId) {
  if (const auto it = map_.find(packetId); it != map_.end()) return it->second.get();
  try {
    auto pool = std::make_unique<LicensePool>();
    pool->packetId = packetId;
    LicensePool* const stored = pool.get();
    map_.emplace(packetId, std::move(pool));
    return stored;
  } catch (const std::bad_alloc&) {
    // The same rule holds for pools: on allocation failure the pool is simply missing and the
    // caller gets nullptr.
    return nullptr;
  }
}

const LicensePool* CMapLicensePoolData::Lookup(std::uint16_t packetId) const {
  const auto it = map_.find(packetId);
  return it != map_.end() ? it->second.get() : nullptr;
}

}  // namespace zor
