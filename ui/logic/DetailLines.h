// The lower lists of the two list pages: the details of a connection (User page) and the holders
// of a license item (License page), asked of the server when the selection moves.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "platform/ResourceModule.h"
#include "server/MonitorRdsServer.h"
#include "serverdata/LicenseMaps.h"
#include "serverdata/NameSource.h"
#include "serverdata/ZorUserData.h"
#include "ui/logic/RowTexts.h"

namespace zor {

struct DetailLine {
  String text;
  int image = 0;
  std::int32_t connectionId = 0;  // holders: the connection the line stands for
  bool operator==(const DetailLine&) const = default;
};

struct DetailContext {
  CMonitorRdsServer* server = nullptr;  // none: no license lines, no holders
  const platform::ResourceModule* texts = nullptr;
  const NameSource* names = nullptr;
  DateFormatter dateFormat;
};

// Who the connection is, its host identifier, borrowing, program and version, and for license
// clients the packet, systems and modules it holds (detail images 0 to 17).
std::vector<DetailLine> ConnectionDetails(const _zoruserdata& record, const DetailContext& context);

// The connections that hold the item (holder images 0 to 2), asked in the form of the server's
// generation; stops once the connection is aborted.
std::vector<DetailLine> ItemHolders(const LicenseItem& item, const DetailContext& context);

}  // namespace zor
