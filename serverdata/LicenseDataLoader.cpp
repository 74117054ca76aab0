/*
 * Loads a server's packets and fills the system, module and pool maps from them. LoadPackets must
 * run first, since both license loaders read packet ids, names and pool flags from its vector.
 * LoadLicenseData asks for one list per packet and keeps the per-pool minimums, reusing map
 * entries when LicensesChanged finds nothing new. LoadLicenseDataItemwise empties the maps and
 * asks for each counter on its own through the CounterCodes tables.
 */
#include "serverdata/LicenseDataLoader.h"

#include <new>

#include "serverdata/ZorListIntepreter.h"

namespace zor {
namespace {

// Counters asked item by item, for systems and modules.
struct CounterCodes {
  std::int32_t total;
  std::int32_t inUse;
  std::int32_t borrowLimit;
  std::int32_t borrowed;
  std::int32_t unitCount;
};
// Field order matches CounterCodes: total, inUse, borrowLimit, borrowed, unitCount.
constexpr CounterCodes kSystemCounters{1041, 1047, 1044, 1048, 1046};
constexpr CounterCodes kModuleCounters{1051, 1052, 1054, 1058, 1056};

String PacketName(const std::vector<CPacketData>& packets, std::uint32_t packetId) {
  for (const CPacketData& p : packets) {
    if (p.packetId == packetId) return p.name;
  }
  // An unknown packet id gives an empty name.
  return String();
}

// Whether the server's licenses changed since the connection's first load.
bool LicensesChanged(ServerQuestions& server) {
  // The time lives in the server object, so it survives from one load to the next on the same
  // connection.
  DateTimeValue& first = server.FirstLicenseLoad();
  if (!first.IsValid()) {
    // The first call only records the time and reports a change, so the caller empties the maps.
    first = SystemClock().NowUtc();
    return true;
  }
  String text;
  server.QueryText(1612, text, 64);
  // An abort, or a text that does not parse to a valid time, counts as changed.
  if (server.Aborted()) return true;
  const DateTimeValue changedAt = ParseServerDateTime(text);
  return !(changedAt.IsValid() && changedAt.Value() < first.Value());
}

}  // namespace

void LoadPackets(ServerQuestions& server, std::vector<CPacketData>& packets) {
  packets.clear();
  if (server.Aborted()) return;
  CHexString pairs(4);
  server.QueryPacketList(pairs);
  const std::uint32_t count = pairs.Count();
  // The list holds id and pool-flag pairs; a lone last entry is ignored, and ids are cut to 16
  // bits.
  for (std::uint32_t i = 0; i + 1 < count && !server.Aborted(); i += 2) {
    try {
      CPacketData packet;
      packet.packetId = static_cast<std::uint16_t>(pairs.Get(i));
      packet.isPool = pairs.Get(i + 1) != 0;
      server.QueryText(1500, packet.name, 64, packet.packetId);
      packets.push_back(std::move(packet));
    } catch (const std::bad_alloc&) {
      // The packet is left out; the others are still worth showing.
    }
  }
  // A partial list is not kept: any abort during the loop leaves packets empty.
  if (server.Aborted()) packets.clear();
}

bool LoadLicenseData(ServerQuestions& server, const NameSource* names,
                     const std::vector<CPacketData>& packets, CMapLicensePoolData& pools,
                     CMapLicenseItemData& systems, CMapLicenseItemData& modules) {
  const bool changed = LicensesChanged(server);
  if (changed) {
    pools.RemoveAll();
    systems.RemoveAll();
    modules.RemoveAll();
  }
  // The server keeps its place in this value from one packet to the next.
  std::int32_t value = 16;
  for (const CPacketData& packet : packets) {
    if (server.Aborted()) break;
    std::string_view answer;
    server.QueryBytes(1605, 1024, answer, &value, packet.packetId,
                      static_cast<std::int32_t>(CZorListIntepreter::kAllFields));
    if (server.Aborted()) break;
    // Only pool packets get a pool; its minimums start over on each load because firstOfPool is
    // reset per packet.
    LicensePool* pool = packet.isPool ? pools.FindOrAdd(packet.packetId) : nullptr;
    const CZorListIntepreter reader(answer, CZorListIntepreter::kAllFields);
    bool firstOfPool = true;
    LicenseListItem record;
    for (std::uint32_t index = 0; reader.GetItem(index, record); ++index) {
      LicenseItem* item =
          (record.isSystem ? systems : modules).FindOrAdd(packet.packetId, record.itemId);
      // A null item means the map could not allocate one, so the record is skipped.
      if (item == nullptr) continue;
      try {
        item->name = record.isSystem ? SystemDisplayName(names, record.itemId)
                                     : ModuleDisplayName(names, record.itemId);
        item->packetName = packet.name;
      } catch (const std::bad_alloc&) {
        // The counts are still right; the names stay as they were.
      }
      item->isSystem = record.isSystem;
      item->packetId = packet.packetId;
      item->isPool = packet.isPool;
      item->inUse = record.value02;
      item->total = record.value20;
      item->borrowed = record.value08;
      item->borrowLimit = record.value40;
      item->unitCount = record.value10;
      if (pool == nullptr) continue;
      // Totals 5, 3 and 8 in one pool packet leave minTotal 3; the first item overwrites whatever
      // the pool held from an earlier load.
      if (firstOfPool || item->total < pool->minTotal) pool->minTotal = item->total;
      if (firstOfPool || item->borrowLimit < pool->minBorrowLimit) {
        pool->minBorrowLimit = item->borrowLimit;
      }
      firstOfPool = false;
    }
  }
  return changed;
}

void LoadLicenseDataItemwise(ServerQuestions& server, const NameSource* names,
                             const std::vector<CPacketData>& packets, CMapLicensePoolData& pools,
                             CMapLicenseItemData& systems, CMapLicenseItemData& modules) {
  pools.RemoveAll();
  systems.RemoveAll();
  modules.RemoveAll();
  CHexString systemPairs(4);
  CHexString modulePairs(4);
  server.QueryItemList(1011, systemPairs);
  if (!server.Aborted()) server.QueryItemList(1021, modulePairs);

  auto load = [&](const CHexString& pairs, bool isSystem) {
    const CounterCodes& codes = isSystem ? kSystemCounters : kModuleCounters;
    CMapLicenseItemData& map = isSystem ? systems : modules;
    const std::uint32_t count = pairs.Count();
    for (std::uint32_t i = 0; i + 1 < count && !server.Aborted(); i += 2) {
      const auto itemId = static_cast<std::uint16_t>(pairs.Get(i));
      const auto packetId = static_cast<std::uint16_t>(pairs.Get(i + 1));
      auto ask = [&](std::int32_t code) {
        std::int32_t number = 0;
        server.QueryItemCounter(code, itemId, packetId, &number);
        return number;
      };
      // Returning leaves only this lambda; the module load that follows stops at once because its
      // loop checks the abort.
      const std::int32_t total = ask(codes.total);
      if (server.Aborted()) return;
      const std::int32_t inUse = ask(codes.inUse);
      if (server.Aborted()) return;
      if (total <= 0) continue;
      LicenseItem* item = map.FindOrAdd(packetId, itemId);
      if (item == nullptr) continue;
      try {
        item->name = isSystem ? SystemDisplayName(names, itemId) : ModuleDisplayName(names, itemId);
        item->packetName = PacketName(packets, packetId);
      } catch (const std::bad_alloc&) {
        // The counts are still right; the names stay as they were.
      }
      // Module items are never marked here; isSystem stays as the new entry had it.
      if (isSystem) item->isSystem = true;
      item->total = total;
      item->inUse = inUse;
      // An answer that comes after an abort is not stored.
      const std::int32_t borrowLimit = ask(codes.borrowLimit);
      // After an abort here, the item keeps total and inUse from above but none of the later
      // counters.
      if (server.Aborted()) return;
      item->borrowLimit = borrowLimit;
      const std::int32_t borrowed = ask(codes.borrowed);
      if (server.Aborted()) return;
      item->borrowed = borrowed;
      const std::int32_t unitCount = ask(codes.unitCount);
      if (server.Aborted()) return;
      item->unitCount = unitCount;
    }
  };
  load(systemPairs, true);
  load(modulePairs, false);
}

}  // namespace zor
