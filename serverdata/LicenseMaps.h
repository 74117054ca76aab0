// The license model of a server: one entry per license item and packet, and per pool its limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "foundation/String.h"

namespace zor {

struct LicenseItem {
  std::uint16_t packetId = 0;
  bool isPool = false;  // the packet is a pool
  std::uint16_t itemId = 0;
  bool isSystem = false;  // else a module
  std::int32_t inUse = 0;
  std::int32_t total = 0;
  std::int32_t borrowed = 0;
  std::int32_t borrowLimit = 0;
  std::int32_t unitCount = 0;
  String name;  // display name of the item
  String packetName;

  bool operator==(const LicenseItem&) const = default;
};

struct LicensePool {
  std::uint16_t packetId = 0;
  std::int32_t minTotal = 0;        // smallest total among the pool's items in the last load
  std::int32_t minBorrowLimit = 0;  // smallest borrow limit likewise

  bool operator==(const LicensePool&) const = default;
};

// Items by packet and item number. Entries keep their address until they are removed.
class CMapLicenseItemData {
 public:
  using Map = std::unordered_map<std::uint32_t, std::unique_ptr<LicenseItem>>;

  static std::uint32_t Key(std::uint16_t packetId, std::uint16_t itemId) {
    return (static_cast<std::uint32_t>(packetId) << 16) | itemId;
  }

  // The entry of the packet and item, made when there is none; nullptr when no memory was left.
  LicenseItem* FindOrAdd(std::uint16_t packetId, std::uint16_t itemId);
  const LicenseItem* Lookup(std::uint16_t packetId, std::uint16_t itemId) const;
  void RemoveAll() { map_.clear(); }
  std::size_t GetCount() const { return map_.size(); }
  bool IsEmpty() const { return map_.empty(); }

  // In the map's own order.
  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }

 private:
  Map map_;
};

// Pools by packet number.
class CMapLicensePoolData {
 public:
  using Map = std::unordered_map<std::uint16_t, std::unique_ptr<LicensePool>>;

  LicensePool* FindOrAdd(std::uint16_t packetId);
  const LicensePool* Lookup(std::uint16_t packetId) const;
  void RemoveAll() { map_.clear(); }
  std::size_t GetCount() const { return map_.size(); }
  bool IsEmpty() const { return map_.empty(); }

  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }

 private:
  Map map_;
};

}  // namespace zor
