// One run of zorreport: the checks of the definition file, the period and the log folders, then
// one report from the day files through the engine.
#pragma once

#include <cstdint>

#include "app/ReportRunCodes.h"
#include "app/zorreport/ZorReportArgument.h"
#include "app/zorreport/ZorReportMessages.h"
#include "foundation/DateTime.h"
#include "serverdata/NameSource.h"

namespace zor {

class CZorReportRun : public CReportRunCodes {
 public:
  // names may be nullptr. The clock gives "now" for a period that ends now.
  CZorReportRun(const NameSource* names, CZorReportMessages& messages, const Clock& clock);

  // Runs every check, showing each failure, and makes the report when all passed. Without
  // "Standbypath:" the standby day logs are looked for in the primary log folder, as the
  // monitor's batch run does with its one folder.
  int Run(const CZorReportArgument& args);

  // The status of the checks: 0, or the id of the last failed one.
  std::int32_t CheckStatus() const { return status_; }

 private:
  const NameSource* names_;
  CZorReportMessages& messages_;
  const Clock& clock_;
  std::int32_t status_ = 0;
};

}  // namespace zor
