// Whether a server offers its report log (operation 1700), asked by the batch run before a report
// and by the window for its report button.
#pragma once

#include <cstdint>

#include "server/MonitorRdsServer.h"

namespace zor {

inline constexpr std::int32_t kReportingOfferOperation = 1700;

// Only an answer above 0 offers reporting; 0 and negative answers do not.
constexpr bool ReportingOffered(std::int32_t answer) {
  return answer > 0;
}

// Asks the connection. False also when the question fails or the connection is given up.
bool QueryReportingOffered(CMonitorRdsServer& server);

}  // namespace zor
