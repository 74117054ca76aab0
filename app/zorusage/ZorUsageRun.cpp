#include "app/zorusage/ZorUsageRun.h"

#include <cstdio>
#include <future>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/ReportRunChecks.h"
#include "foundation/StatusCodes.h"
#include "platform/FileSystem.h"
#include "reporting/Reporting.h"
#include "server/ReportingOffer.h"
#include "server/ServerFile.h"
#include "usage/UsageAnalyzer.h"
#include "usage/UsageCsv.h"
#include "usage/UsageHtml.h"
#include "usage/UsageJson.h"
#include "usage/UsageLogFolders.h"

namespace zor {

CZorUsageRun::CZorUsageRun(const NameSource* names, CZorReportMessages& messages,
                           const Clock& clock, CMonitorManagerCL* manager)
    : names_(names), messages_(messages), clock_(clock), manager_(manager) {}

void CZorUsageRun::Error(const std::string& text) {
  if (!messages_.Silent()) std::fprintf(stderr, "zorusage: %s\n", text.c_str());
}

namespace {

// Runs `make` on a thread of its own, or when it is wanted where no thread can be started.
template <typename Make>
auto Beside(Make make) -> std::future<decltype(make())> {
  try {
    return std::async(std::launch::async, make);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, make);
  }
}

}  // namespace

int CZorUsageRun::Write(const CZorUsageArgument& args, const usage::UsageFigures& figures) {
  const std::string base = ToUtf8(args.Output());
  if (const std::string parent = platform::FolderOf(base);
      !parent.empty() && platform::MakeDirectories(parent) != 0) {
    Error("the folder " + parent + " cannot be made");
    return kNotWritten;
  }
  // Writes a file; what went wrong, empty when nothing did.
  auto put = [](const std::string& path, const std::string& bytes) {
    std::string error;
    if (platform::ReplaceFileAtomically(path, bytes, 0644, error) != 0 && error.empty()) {
      error = path + " cannot be written";
    }
    return error;
  };
  // The JSON and the tables are made and written on threads of their own while the page is made
  // here (the reading threads have ended, their processors are free); what went wrong is told in
  // the same order as ever.
  auto json = Beside(
      [&] { return std::vector<std::string>{put(base + ".json", usage::UsageJson(figures))}; });
  const std::string folder = base + "-csv";
  auto tables = Beside([&] {
    std::vector<std::string> errors;
    if (platform::MakeDirectories(folder) != 0) {
      errors.push_back("the folder " + folder + " cannot be made");
      return errors;
    }
    for (const auto& [name, text] : usage::UsageCsvTables(figures)) {
      errors.push_back(put(folder + "/" + name, text));
    }
    return errors;
  });
  const std::string page = usage::UsageHtml(figures);
  int status = kWritten;
  for (auto* written : {&json, &tables}) {
    for (const std::string& error : written->get()) {
      if (error.empty()) continue;
      Error(error);
      status = kNotWritten;
    }
  }
  // The page last: when it is there, so is everything it speaks of.
  if (const std::string error = put(base + ".html", page); !error.empty()) {
    Error(error);
    status = kNotWritten;
  }
  return status;
}

int CZorUsageRun::Run(const CZorUsageArgument& args) {
  try {
    CReportRunChecks checks([this](std::int32_t id, const String& text1, const String& text2,
                                   std::int32_t error) { messages_.Show(id, error, text1, text2); },
                            clock_);
    if (!checks.CheckPeriod(args)) return kCheckFailed;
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
      const bool lost = server->AbortState() != 0;
      manager_->CloseServer();
      if (lost || status != 0) {
        messages_.Show(kMsgServerLost, 0, args.ServerName());
        return kNotWritten;
      }
    } else {
      usage::ReadLogFolders(ToUtf8(primary), ToUtf8(standby), analyzer);
      for (const usage::UsageInputFile& file : analyzer.Head().files) {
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
    return written == kWritten ? result : written;
  } catch (const std::bad_alloc&) {
    messages_.Show(kStatusOutOfMemory, 0);
    return kNotWritten;
  }
}

}  // namespace zor
