// One packet of a server's license list.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zor {

struct CPacketData {
  std::uint16_t packetId = 0;  // 0: licenses outside any packet
  bool isPool = false;
  String name;  // as the server gives it

  bool operator==(const CPacketData&) const = default;
};

}  // namespace zor
