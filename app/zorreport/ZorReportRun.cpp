#include "app/zorreport/ZorReportRun.h"

#include <new>

#include "app/ReportRunChecks.h"
#include "app/zorreport/LogFolderReporting.h"
#include "foundation/StatusCodes.h"

namespace zor {

CZorReportRun::CZorReportRun(const NameSource* names, CZorReportMessages& messages,
                             const Clock& clock)
    : names_(names), messages_(messages), clock_(clock) {}

int CZorReportRun::Run(const CZorReportArgument& args) {
  status_ = 0;
  try {
    CReportRunChecks checks([this](std::int32_t id, const String& text1, const String& text2,
                                   std::int32_t error) { messages_.Show(id, error, text1, text2); },
                            clock_);
    checks.CheckDefinition(args.DefinitionFile(), false);
    const bool periodRead = checks.CheckPeriod(args);
    status_ = checks.Status();
    if (!periodRead) return kCheckFailed;

    // The log folders: the given one, else the data folder of a ZOR installation.
    const String primary = args.LogFolder().empty() ? checks.DefaultLogFolder()
                                                    : checks.CheckLogFolder(args.LogFolder());
    const String standby =
        args.StandbyFolder().empty() ? primary : checks.CheckLogFolder(args.StandbyFolder());
    status_ = checks.Status();
    if (checks.Failed()) return checks.FailedExitStatus();

    CLogFolderReporting driver(names_, messages_);
    driver.SetDefinitionFile(args.DefinitionFile());
    driver.SetLogDirectory(primary);
    driver.SetStandbyLogDirectory(standby);
    driver.SetUtc(args.Utc());
    // Messages are kept back by the message facility in a silent run, so the engine reports
    // every outcome and the run can tell a written report from one that was not.
    driver.SetDriverContext(false, nullptr, nullptr);
    const bool ok = driver.CreateReport(checks.Period().FromUtc(), checks.Period().ToUtc(), true);
    if (!ok) return kNotWritten;
    if (messages_.Produced(kMsgReportWritten)) return kWritten;
    return messages_.Produced(kMsgReportIncomplete) ? kIncomplete : kNotWritten;
  } catch (const std::bad_alloc&) {
    messages_.Show(kStatusOutOfMemory, 0);
    return kNotWritten;
  }
}

}  // namespace zor
