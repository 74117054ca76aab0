// One connection of a server: a license client or a monitor.
#pragma once

#include <cstdint>

#include "foundation/DateTime.h"
#include "foundation/String.h"

namespace zor {

struct _zoruserdata {
  // Kinds of connection.
  static constexpr std::int32_t kClient = 0;
  static constexpr std::int32_t kThisMonitor = 1;
  static constexpr std::int32_t kOtherMonitor = 2;
  static constexpr std::int32_t kBorrowingClient = 3;
  static constexpr std::int32_t kMarkedClient = 4;

  std::int32_t connectionId = 0;
  std::int32_t kind = kClient;
  String computer;  // may end in ":!" and a suffix
  String user;
  String program;
  String text008;
  std::uint32_t clientVersion = 0;  // major in bits 24-31, minor 16-23, build 0-15
  String programVersion;
  DateTimeValue loginTime;
  String hostIdText;
  DateTimeValue borrowedUntil;  // invalid when nothing is borrowed
  std::int32_t clientMark = 0;
  bool flag400 = false;
  String domain;

  void Reset() { *this = _zoruserdata(); }

  bool operator==(const _zoruserdata&) const = default;
};

}  // namespace zor
