// The action codes of report log lines (the eighth field), as servers write them and as the
// simulator and the log generator write them too. A license action has a plain code and
// variants just above it; a report names every variant as its group.
#pragma once

#include <cstdint>
#include <iterator>

namespace zor {

inline constexpr std::int32_t kActionIn = 10;      // variants 11, 12, 18, 19
inline constexpr std::int32_t kActionOut = 20;     // variants 21, 22
inline constexpr std::int32_t kActionBorrow = 30;  // variants 31, 32
inline constexpr std::int32_t kActionReturn = 40;  // variant 41
// Events of the server itself.
inline constexpr std::int32_t kActionStart = 100;
inline constexpr std::int32_t kActionStandbyActive = 101;
inline constexpr std::int32_t kActionStop = 200;
inline constexpr std::int32_t kActionUpdate = 300;
inline constexpr std::int32_t kActionSynchronize = 400;

// The plain code of the group of an action (kActionIn for 18); a server event is its own group;
// 0 for a code of no group. License actions from a table: every line of a log asks.
constexpr std::int32_t ActionGroup(std::int32_t action) {
  constexpr auto kLicenseGroups = [] {
    struct Table {
      std::int8_t group[48] = {};
    } table;
    for (const int code : {kActionIn, kActionIn + 1, kActionIn + 2, kActionIn + 8, kActionIn + 9})
      table.group[code] = kActionIn;
    for (const int code : {kActionOut, kActionOut + 1, kActionOut + 2})
      table.group[code] = kActionOut;
    for (const int code : {kActionBorrow, kActionBorrow + 1, kActionBorrow + 2})
      table.group[code] = kActionBorrow;
    for (const int code : {kActionReturn, kActionReturn + 1}) table.group[code] = kActionReturn;
    return table;
  }();
  if (static_cast<std::uint32_t>(action) < std::size(kLicenseGroups.group)) {
    return kLicenseGroups.group[action];
  }
  switch (action) {
    case kActionStart:
    case kActionStandbyActive:
    case kActionStop:
    case kActionUpdate:
    case kActionSynchronize:
      return action;
    default:
      return 0;
  }
}

// A start, standby take-over, stop, update or synchronisation of the server.
constexpr bool IsServerAction(std::int32_t action) {
  return action >= kActionStart && ActionGroup(action) == action;
}

// The server started: as the primary, or as the standby that took over.
constexpr bool IsServerStart(std::int32_t action) {
  return action == kActionStart || action == kActionStandbyActive;
}

}  // namespace zor
