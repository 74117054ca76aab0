// What the pages of the main dialog need of it: the connection they show, the packet list, the
// names of systems and modules, and the refresh that F5 runs.
#pragma once

#include <cstdint>
#include <vector>

#include "server/MonitorRdsServer.h"
#include "serverdata/NameSource.h"
#include "serverdata/PacketData.h"
#include "serverdata/RdsServerQuestions.h"
#include "ui/logic/RowTexts.h"

namespace zor::ui {

// A connection as the pages see it. serial tells connections apart: a new proxy may be made at
// the address of one closed before, so the address alone cannot say whether it is the same.
struct PageConnection {
  CMonitorRdsServer* server = nullptr;
  CRdsServerQuestions* questions = nullptr;
  std::uint64_t serial = 0;

  bool Usable() const {
    return server != nullptr && questions != nullptr && server->AbortState() == 0;
  }
};

class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual void Refresh() = 0;
  // What F5 runs; the host may do more for the user's own refresh.
  virtual void RefreshByUser() { Refresh(); }
  virtual const std::vector<CPacketData>& Packets() const = 0;
  virtual const NameSource* Names() const = 0;
  virtual const DateFormatter& DateFormat() const = 0;
};

}  // namespace zor::ui
