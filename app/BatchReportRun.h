// One batch report run ("createreport"): connects to the named server, checks the arguments,
// works out the period, makes one report through the reporting driver and closes the connection
// on every way out. Its result is the process's exit status, so scripts and schedulers can tell
// a written report from one that was not.
#pragma once

#include <cstdint>

#include "app/ReportRunCodes.h"
#include "app/ZorMonitorArgument.h"
#include "foundation/DateTime.h"
#include "foundation/String.h"
#include "platform/UserInteraction.h"
#include "server/MessageIds.h"
#include "server/MonitorManagerCL.h"
#include "serverdata/NameSource.h"

namespace zor {

// kNotWritten also stands for no connection and a server without reporting.
class CBatchReportRun : public CReportRunCodes {
 public:
  // names may be nullptr. The clock gives "now" for a period that ends now.
  CBatchReportRun(CMonitorManagerCL& manager, const NameSource* names, const Clock& clock);

  // Where messages are shown; nullptr for the process's current user interaction.
  void SetUserInteraction(platform::UserInteraction* interaction) { interaction_ = interaction; }

  int Run(const CZorMonitorArgument& args);

  // 0, or the id of the last failed check or the connection's failure.
  std::int32_t Status() const { return status_; }

 private:
  int RunConnected(const CZorMonitorArgument& args);
  // Sets the status and shows the message unless silent.
  void Fail(std::int32_t id, const String& text1 = String(), const String& text2 = String());
  // With the text of the system error `error` when it is not 0.
  void Show(std::int32_t id, const String& text1 = String(), const String& text2 = String(),
            std::int32_t error = 0);
  // The server was given up during the run: said on the screen, or for a silent run kept in the
  // failure file of `directory` (the report's folder; empty for the current directory).
  void TellServerLost(const String& serverName, const String& directory);

  CMonitorManagerCL& manager_;
  const NameSource* names_;
  const Clock& clock_;
  platform::UserInteraction* interaction_ = nullptr;
  bool silent_ = false;
  std::int32_t status_ = 0;
};

}  // namespace zor
