#include "app/BatchReportRun.h"

#include <new>
#include <optional>
#include <vector>

#include "app/ReportRunChecks.h"
#include "foundation/StatusCodes.h"
#include "platform/FileSystem.h"
#include "reporting/Reporting.h"
#include "server/LicenseMessage.h"
#include "server/ReportingOffer.h"
#include "server/ServerFile.h"
#include "serverdata/LicenseDataLoader.h"
#include "serverdata/PacketData.h"
#include "serverdata/RdsServerQuestions.h"

namespace zor {

CBatchReportRun::CBatchReportRun(CMonitorManagerCL& manager, const NameSource* names,
                                 const Clock& clock)
    : manager_(manager), names_(names), clock_(clock) {}

void CBatchReportRun::Show(std::int32_t id, const String& text1, const String& text2,
                           std::int32_t error) {
  try {
    CMonitorLicenseMessage message(manager_.ResourceModule());
    message.SetUserInteraction(interaction_);
    if (error != 0) {
      message.ShowMessageWithError(id, error, kReportCaption, nullptr, text1, text2);
    } else {
      message.ShowMessage(id, kReportCaption, nullptr, text1, text2);
    }
  } catch (const std::bad_alloc&) {
    // The status still tells the outcome.
  }
}

void CBatchReportRun::TellServerLost(const String& serverName, const String& directory) {
  if (!silent_) {
    Show(kMsgServerLost, serverName);
    return;
  }
  try {
    CMonitorLicenseMessage message(manager_.ResourceModule());
    message.Build(kMsgServerLost, kReportCaption,
                  {serverName, std::nullopt, std::nullopt, std::nullopt});
    CReporting::AppendFailure(directory, message.Title(), message.Text(), clock_.NowUtc());
  } catch (const std::bad_alloc&) {
    // The status still tells the outcome.
  }
}

void CBatchReportRun::Fail(std::int32_t id, const String& text1, const String& text2) {
  status_ = id;
  if (!silent_) Show(id, text1, text2);
}

int CBatchReportRun::Run(const CZorMonitorArgument& args) {
  status_ = 0;
  silent_ = args.Silent();
  if (args.ServerName().empty()) {
    // Shown even in a silent run: nothing else would tell that the run could not start.
    status_ = kMsgNoServerName;
    Show(kMsgNoServerName, args.ServerName());
    return kCheckFailed;
  }
  int result = kNotWritten;
  try {
    result = RunConnected(args);
  } catch (const std::bad_alloc&) {
    status_ = kStatusOutOfMemory;
    result = kNotWritten;
  }
  // Every way out after the connection was made closes it.
  manager_.CloseServer();
  return result;
}

int CBatchReportRun::RunConnected(const CZorMonitorArgument& args) {
  CMonitorRdsServer* server = manager_.NewServer();
  if (server == nullptr) {
    status_ = kStatusOutOfMemory;
    return kNotWritten;
  }
  server->SetSilent(silent_);
  server->SetUserInteraction(interaction_);
  CServerFile description(args.ServerName());
  description.FindServerFile();
  const std::int32_t connected = server->ConnectServerFile(description);

  if (connected != 0) {
    status_ = connected;
    if (connected != kStatusGivenUp && !silent_) Show(connected, args.ServerName());
  } else if (!QueryReportingOffered(*server)) {
    Fail(kMsgNoReporting, u"Reporting");
  }

  // The checks. Their messages are shown unless silent.
  CReportRunChecks checks(
      [this](std::int32_t id, const String& text1, const String& text2, std::int32_t error) {
        if (!silent_) Show(id, text1, text2, error);
      },
      clock_);
  checks.CheckDefinition(args.DefinitionFile(), true);
  const bool periodRead = checks.CheckPeriod(args);
  if (checks.Failed()) status_ = checks.Status();
  if (!periodRead) return kCheckFailed;
  const CReportPeriod& period = checks.Period();

  CReporting driver(server, names_, manager_.ResourceModule());

  // The log folder of a report read directly from the day files.
  if (args.ReadDirect()) {
    const String folder = args.LogFolder().empty() ? checks.DefaultLogFolder()
                                                   : checks.CheckLogFolder(args.LogFolder());
    driver.SetLogDirectory(folder);
    driver.SetStandbyLogDirectory(folder);
  }

  if (checks.Failed()) {
    status_ = checks.Status();
    return checks.FailedExitStatus();
  }
  if (status_ != 0) return kNotWritten;

  std::vector<CPacketData> packets;
  CRdsServerQuestions questions(*server);
  LoadPackets(questions, packets);
  if (server->AbortState() != 0) {
    status_ = server->AbortState();
    TellServerLost(args.ServerName(), String());
    return kNotWritten;
  }

  driver.SetPacketList(&packets);
  driver.SetDefinitionFile(args.DefinitionFile());
  driver.SetUtc(args.Utc());
  driver.SetUserInteraction(interaction_);
  // The engine hands every message to the driver, which keeps a silent run's failures in its
  // failure file instead of showing them; so the run learns its outcome in either case.
  driver.SetRecordFailures(silent_);
  driver.SetDriverContext(false, nullptr, nullptr);
  const bool ok = driver.CreateReport(period.FromUtc(), period.ToUtc(), args.ReadDirect());
  if (server->AbortState() != 0) {
    // The server went away during the run: the engine dropped the report, which would miss the
    // rest of the period, and an earlier one stays.
    status_ = server->AbortState();
    TellServerLost(args.ServerName(), driver.OutputFile().GetDirectory());
    return kNotWritten;
  }
  if (!ok) return kNotWritten;
  if (driver.Produced(kMsgReportWritten)) return kWritten;
  return driver.Produced(kMsgReportIncomplete) ? kIncomplete : kNotWritten;
}

}  // namespace zor
