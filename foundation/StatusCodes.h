// Status codes that more than one part of the program passes on or reacts to, and that the
// simulator and the log generator answer or write. 0 is success; positive values are server
// answers or the program's own codes, which double as message ids (server/MessageIds.h);
// negative values are platform result codes. A code only one class knows stays with that class.
#pragma once

#include <cstdint>

namespace zor {

// A buffer of the program's own could not be had (std::bad_alloc, a failed allocation).
inline constexpr std::int32_t kStatusOutOfMemory = 12;
// The user, or a silent run, gave up a lost connection; that was already reported.
inline constexpr std::int32_t kStatusGivenUp = 1000;
// Every failed operation of the settings store.
inline constexpr std::int32_t kStatusRegistryFailed = 1279;

// Server answers after which the monitor repeats the call once.
inline constexpr std::int32_t kStatusReconnected = 1305;
inline constexpr std::int32_t kStatusLicenseUpdated = 1397;
// The server asked is not the active one of its failover pair.
inline constexpr std::int32_t kStatusNotActiveServer = 1607;
// The password given for a protected action is wrong.
inline constexpr std::int32_t kStatusWrongPassword = 1292;

// Busy answers: asked again after a pause, up to the busy retry count. 1606 is the one the
// simulator gives unless its scenario names another; 1623 at a log-on to the standby the user
// named also means that the standby is not the active server.
inline constexpr std::int32_t kStatusBusy = 1606;
inline constexpr std::int32_t kStatusBusyStandby = 1623;
inline constexpr std::int32_t kBusyStatuses[] = {1398, 1399, kStatusBusy, 1610, kStatusBusyStandby,
                                                 1977};

constexpr bool IsBusyStatus(std::int32_t status) {
  for (const std::int32_t busy : kBusyStatuses) {
    if (busy == status) return true;
  }
  return false;
}

// Statuses a server writes into the report log beside a refused license.
inline constexpr std::int32_t kStatusBorrowLimitReached = 1268;
inline constexpr std::int32_t kStatusUserLimitReached = 1270;
inline constexpr std::int32_t kStatusSystemNotAuthorised = 1394;
// "User time out."
inline constexpr std::int32_t kStatusUserTimedOut = 1336;

}  // namespace zor
