#include "app/BatchReportRun.h"

#include <new>
#include <optional>
#include <vector>

#include "foundation/FileName.h"
#include "platform/FileSystem.h"
#include "reporting/ReportPeriod.h"
#include "reporting/Reporting.h"
#include "server/LicenseMessage.h"
#include "server/ReportingOffer.h"
#include "server/ServerFile.h"
#include "serverdata/LicenseDataLoader.h"
#include "serverdata/PacketData.h"
#include "serverdata/RdsServerQuestions.h"

namespace zor {
namespace {

bool IsDirectory(const String& path) {
  if (path.empty()) return false;
  return platform::IsDirectory(ToLocal(path));
}

}  // namespace

CBatchReportRun::CBatchReportRun(CMonitorManagerCL& manager, const NameSource* names,
                                 const Clock& clock)
    : manager_(manager), names_(names), clock_(clock) {}

void CBatchReportRun::Show(std::int32_t id, const String& text1, const String& text2) {
  try {
    CMonitorLicenseMessage message(manager_.ResourceModule());
    message.SetUserInteraction(interaction_);
    message.ShowMessage(id, kReportCaption, nullptr, text1, text2);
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
  checkFailed_ = false;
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
    status_ = 12;
    result = kNotWritten;
  }
  // Every way out after the connection was made closes it.
  manager_.CloseServer();
  return result;
}

int CBatchReportRun::RunConnected(const CZorMonitorArgument& args) {
  CMonitorRdsServer* server = manager_.NewServer();
  if (server == nullptr) {
    status_ = 12;
    return kNotWritten;
  }
  server->SetSilent(silent_);
  server->SetUserInteraction(interaction_);
  CServerFile description(args.ServerName());
  description.FindServerFile();
  const std::int32_t connected = server->ConnectServerFile(description);

  if (connected != 0) {
    status_ = connected;
    if (connected != CMonitorRdsServer::kGivenUp && !silent_) Show(connected, args.ServerName());
  } else if (!QueryReportingOffered(*server)) {
    Fail(kMsgNoReporting, u"Reporting");
  }

  // The definition file.
  if (args.DefinitionFile().empty()) {
    Fail(kMsgNoDefinition);
    checkFailed_ = true;
  }
  if (CFileName definition(args.DefinitionFile()); !definition.Exists()) {
    Fail(kMsgDefinitionMissing, args.DefinitionFile());
    checkFailed_ = true;
  }

  // The period.
  CReportPeriod period;
  period.Compute(args.LastDays(), args.LastHours(), args.From(), args.To(), args.Utc(), clock_);
  if (!silent_) {
    for (const CReportPeriod::Message& m : period.Messages()) {
      Show(m.id, m.texts.empty() ? String() : m.texts[0],
           m.texts.size() > 1 ? m.texts[1] : String());
    }
  }
  if (period.Status() != 0) {
    status_ = period.Status();
    checkFailed_ = true;
  }
  if (period.EndsRun()) return kCheckFailed;

  CReporting driver(server, names_, manager_.ResourceModule());

  // The log folder of a report read directly from the day files.
  if (args.ReadDirect()) {
    String folder;
    if (!args.LogFolder().empty()) {
      if (IsDirectory(args.LogFolder())) {
        folder = args.LogFolder();
      } else {
        Fail(kMsgFolderMissing, args.LogFolder());
        checkFailed_ = true;
      }
    } else {
      CFileName data;
      data.SetDirectory(CFileName::kZorDataRoot);
      folder = data.GetDirectory();
      if (!IsDirectory(folder)) {
        Fail(kMsgNoDefaultFolder);
        checkFailed_ = true;
      }
    }
    driver.SetLogDirectory(folder);
    driver.SetStandbyLogDirectory(folder);
  }

  if (status_ != 0) return checkFailed_ ? kCheckFailed : kNotWritten;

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
