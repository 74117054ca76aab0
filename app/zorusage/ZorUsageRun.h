// One run of zorusage: the checks of the period and the log folders (or the connection to the
// server), one pass over the log into the usage analyser, and the page, JSON and CSV written.
#pragma once

#include <cstdint>
#include <string>

#include "app/ReportRunCodes.h"
#include "app/zorreport/ZorReportMessages.h"
#include "app/zorusage/ZorUsageArgument.h"
#include "foundation/DateTime.h"
#include "server/MonitorManagerCL.h"
#include "serverdata/NameSource.h"
#include "usage/UsageFigures.h"

namespace zor {

class CZorUsageRun : public CReportRunCodes {
 public:
  // names may be nullptr; manager is needed only for "Servername:". The clock gives "now" for a
  // period that ends now.
  CZorUsageRun(const NameSource* names, CZorReportMessages& messages, const Clock& clock,
               CMonitorManagerCL* manager = nullptr);

  // kWritten, kIncomplete (written, but a day file that is there could not be read whole),
  // kNotWritten (no server, server lost, an output not written), kCheckFailed.
  int Run(const CZorUsageArgument& args);

 private:
  int Write(const CZorUsageArgument& args, const usage::UsageFigures& figures);
  void Error(const std::string& text);

  const NameSource* names_;
  CZorReportMessages& messages_;
  const Clock& clock_;
  CMonitorManagerCL* manager_;
};

}  // namespace zor
