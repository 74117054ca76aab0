/*
 * Asks a monitor server whether it offers reporting, counting failed queries and aborted
 * connections as no.
 */
#include "server/ReportingOffer.h"

namespace zor {

bool QueryReportingOffered(CMonitorRdsServer& server) {
  std::int32_t answer = 0;
  const std::int32_t status = server.QueryNumber(kReportingOfferOperation, &answer);
  return status == 0 && server.AbortState() == 0 && ReportingOffered(answer);
}

}  // namespace zor
