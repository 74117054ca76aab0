// One packet of the server's present state, with its system and module items.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "serverdata/ReportRecord.h"

namespace zor {

class CReportPacket {
 public:
  CReportPacket() = default;
  CReportPacket(const CReportPacket&) = default;
  CReportPacket& operator=(const CReportPacket&) = default;
  CReportPacket(CReportPacket&&) = default;
  CReportPacket& operator=(CReportPacket&&) = default;
  virtual ~CReportPacket();

  std::uint16_t number = 0;  // 0: the default bundle
  bool pool = false;
  String name;
  std::vector<CSMReport> systems;
  std::vector<CSMReport> modules;
};

}  // namespace zor
