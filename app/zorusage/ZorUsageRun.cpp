/*
 * Runs one zorusage pass. The period is checked, and so are the log folders when no server is
 * named. Records then come from a server's report stream or from the day files into a
 * CUsageAnalyzer, whose figures Write puts out under the output base. Messages with ids go through
 * CZorReportMessages, while plain UTF-8 notes go to standard error through Error.
 */
#include "app/zorusage/ZorUsageRun.h"

#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/ReportRunChecks.h"
#include "foundation/StatusCodes.h"
#include "platform/FileSystem.h"
#include "reporting/Reporting.h"
#include "server/ReportingOffer.h"
#include "server/ServerFile.h"
#include "usage/UsageAnalyzer.h"
#include "usage/UsageLogFolders.h"
#include "usage/UsageOutputs.h"

namespace zor {

CZorUsageRun::CZorUsageRun(const NameSource* names, CZorReportMessages& messages,
                           const Clock& clock, CMonitorManagerCL* manager)
    : names_(names), messages_(messages), clock_(clock), manager_(manager) {}

// The text has no message id, so it does not go through the language module; a silent run drops
// it.
void CZorUsageRun::Error(const std::string& text) {
  if (!messages_.Silent()) std::fprintf(stderr, "zorusage: %s\n", text.c_str());
}

// Resolves the output base. For example "out/" becomes "out/usage", an existing folder "out"
// becomes "out/usage", and any other value stays as given; its parent folder is made first.
int CZorUsageRun::Write(const CZorUsageArgument& args, const usage::UsageFigures& figures) {
  std::string base = ToUtf8(args.Output());
  // A folder takes the outputs under the default name.
  if (base.back() == '/') {
    base += "usage";
  } else if (platform::IsDirectory(base)) {
    base += "/usage";
  }
  if (const std::string parent = platform::FolderOf(base);
      !parent.empty() && platform::MakeDirectories(parent) != 0) {
    Error("the folder " + parent + " cannot be made");
    return kNotWritten;
  }
  std::vector<std::string> notes;
  const std::vector<std::string> errors = usage::WriteUsageOutputs(base, figures, notes);
  for (const std::string& note : notes) Error(note);
  for (const std::string& error : errors) Error(error);
  // Notes are shown but do not fail the write; only errors give kNotWritten.
  return errors.empty() ? kWritten : kNotWritten;
}

int CZorUsageRun::Run(const CZorUsageArgument& args) {
  try {
    CReportRunChecks checks([this](std::int32_t id, const String& text1, const String& text2,
                                   std::int32_t error) { messages_.Show(id, error, text1, text2); },
                            clock_);
    // Unlike zorreport, no definition file is checked, and an unreadable period stops the run
    // first.
    if (!checks.CheckPeriod(args)) return kCheckFailed;
    // With a server name the folders are neither checked nor read.
    const bool fromServer = !args.ServerName().empty();
    String primary, standby;
    if (!fromServer) {
      primary = args.LogFolder().empty() ? checks.DefaultLogFolder()
                                         : checks.CheckLogFolder(args.LogFolder());
      standby =
          args.StandbyFolder().empty() ? primary : checks.CheckLogFolder(args.StandbyFolder());
    }
    if (checks.Failed()) return checks.FailedExitStatus();

    const std::int64_t from = checks.Period().FromUtc().ToUnixSeconds();
    // The end is one second past the period's last second; for example, a To of 23:59:59 gives the
    // next midnight.
    const std::int64_t end = checks.Period().ToUtc().ToUnixSeconds() + 1;
    usage::CUsageAnalyzer analyzer(from, end, args.Utc());
    int result = kWritten;
    if (fromServer) {
      if (manager_ == nullptr) return kNotWritten;
      CMonitorRdsServer* server = manager_->NewServer();
      if (server == nullptr) return kNotWritten;
      server->SetSilent(messages_.Silent());
      CServerFile description(args.ServerName());
      description.FindServerFile();
      const std::int32_t connected = server->ConnectServerFile(description);
      if (connected != 0) {
        // kStatusGivenUp ends the run without a message; other failures name the server.
        if (connected != kStatusGivenUp) messages_.Show(connected, 0, args.ServerName());
        manager_->CloseServer();
        return kNotWritten;
      }
      if (!QueryReportingOffered(*server)) {
        messages_.Show(kMsgNoReporting, 0, u"Reporting");
        manager_->CloseServer();
        return kNotWritten;
      }
      CReporting driver(server, names_, messages_.Module());
      usage::UsageHead& head = analyzer.Head();
      head.source = "server " + ToUtf8(args.ServerName());
      const std::int32_t status =
          driver.StreamRecords(checks.Period().FromUtc(), checks.Period().ToUtc(),
                               [&](const CReportRecord& record, std::int32_t source) {
                                 ++head.lines;
                                 analyzer.Add(record, source);
                               });
      // Either an abort state or a nonzero stream status makes the run kNotWritten. The abort
      // state is read before the server is closed.
      const bool lost = server->AbortState() != 0;
      manager_->CloseServer();
      if (lost || status != 0) {
        messages_.Show(kMsgServerLost, 0, args.ServerName());
        return kNotWritten;
      }
    } else {
      usage::ReadLogFolders(ToUtf8(primary), ToUtf8(standby), analyzer);
      for (const usage::UsageInputFile& file : analyzer.Head().files) {
        // An unreadable file is reported and marks the result kIncomplete, yet the figures are
        // still written from what was read.
        if (!file.read) {
          Error(file.path + " could not be read whole: " + file.failure);
          result = kIncomplete;
        }
      }
    }
    const usage::UsageFigures figures = analyzer.Finish([this](bool module, std::int32_t number) {
      return ToUtf8(module ? ModuleDisplayName(names_, number) : SystemDisplayName(names_, number));
    });
    const int written = Write(args, figures);
    // A failed write wins; otherwise a kIncomplete from the folder pass survives.
    return written == kWritten ? result : written;
  } catch (const std::bad_alloc&) {
    messages_.Show(kStatusOutOfMemory, 0);
    return kNotWritten;
  }
}

}  // namespace zor
