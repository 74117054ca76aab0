// Loading a server's packet list and license maps. Every loader stops once the connection is
// aborted; what it stored until then stays.
#pragma once

#include <vector>

#include "serverdata/LicenseMaps.h"
#include "serverdata/NameSource.h"
#include "serverdata/PacketData.h"
#include "serverdata/ServerQuestions.h"

namespace zor {

// Rebuilds `packets` from the server's packet list: its packets in server order, then packet 0,
// each with the name the server gives. Empty when the connection is aborted meanwhile.
void LoadPackets(ServerQuestions& server, std::vector<CPacketData>& packets);

// Generation 3: fills the maps from each packet's item list. The maps are emptied first unless
// the server's licenses are unchanged since the connection's first load; the result tells
// which. `names` gives the display names and may be nullptr.
bool LoadLicenseData(ServerQuestions& server, const NameSource* names,
                     const std::vector<CPacketData>& packets, CMapLicensePoolData& pools,
                     CMapLicenseItemData& systems, CMapLicenseItemData& modules);

// Generations 1 and 2: empties the maps and asks item by item. Items with no licenses are left
// out, and no pool data is gathered.
void LoadLicenseDataItemwise(ServerQuestions& server, const NameSource* names,
                             const std::vector<CPacketData>& packets, CMapLicensePoolData& pools,
                             CMapLicenseItemData& systems, CMapLicenseItemData& modules);

}  // namespace zor
