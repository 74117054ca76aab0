/*
 * Runs the report program's checks and then one report. Each failed check shows its message
 * through Fail and leaves its id in status_. Later checks still run, so every failure is shown;
 * only a period that ends the run returns early. After the checks, a nonzero status gives
 * kCheckFailed. Otherwise CLogFolderReporting makes the report, and the exit status depends on
 * which messages the run produced.
 */
#include "reporting/zorreport/ZorReportRun.h"

#include <new>

#include "foundation/FileName.h"
#include "platform/FileSystem.h"
#include "reporting/ReportPeriod.h"
#include "reporting/zorreport/LogFolderReporting.h"

namespace zor {

// An empty path is refused without asking the platform, which gets the path as UTF-8.
bool IsDirectory(const String& path) {
  if (path.empty()) return false;
  return platform::IsDirectory(ToUtf8(path));
}

CZorReportRun::CZorReportRun(const CLITFile& names, CZorReportMessages& messages,
                             const Clock& clock)
    : names_(names), messages_(messages), clock_(clock) {}

void CZorReportRun::Fail(std::int32_t id, const String& text) {
  status_ = id;
  messages_.Show(id, 0, text);
}

String CZorReportRun::CheckFolder(const String& text) {
  if (!IsDirectory(text)) {
    Fail(kMsgFolderMissing, text);
    return String();
  }
  return text;
}

int CZorReportRun::Run(const CZorReportArgument& args) {
  // Reset so that each call of Run starts with no failed check.
  status_ = 0;
  try {
    // The definition file.
    if (args.DefinitionFile().empty()) {
      Fail(kMsgNoDefinition);
    } else if (CFileName definition(args.DefinitionFile()); !definition.Exists()) {
      Fail(kMsgDefinitionMissing, args.DefinitionFile());
    }

    // The period.
    CReportPeriod period;
    period.Compute(args.LastDays(), args.LastHours(), args.From(), args.To(), args.Utc(), clock_);
    // Each period message is shown with up to two of its texts; a text it lacks is passed empty.
    for (const CReportPeriod::Message& m : period.Messages()) {
      messages_.Show(m.id, 0, m.texts.empty() ? String() : m.texts[0],
                     m.texts.size() > 1 ? m.texts[1] : String());
    }
    if (period.Status() != 0) status_ = period.Status();
    // A period that ends the run returns before the folders are checked, so their failures are not
    // shown.
    if (period.EndsRun()) return kCheckFailed;

    // The log folders: the given one, else the data folder of a ZOR installation.
    String primary;
    if (!args.LogFolder().empty()) {
      primary = CheckFolder(args.LogFolder());
    } else {
      CFileName data;
      // Without a log folder switch, the installation's data folder is used when it exists.
      data.SetDirectory(CFileName::kZorDataRoot);
      if (IsDirectory(data.GetDirectory())) {
        primary = data.GetDirectory();
      } else {
        Fail(kMsgNoDefaultFolder);
      }
    }
    // The standby folder defaults to the primary one, which is empty when the primary check
    // failed.
    String standby = primary;
    if (!args.StandbyFolder().empty()) standby = CheckFolder(args.StandbyFolder());

    // A failed check of the definition, the period or a folder stops the run here, before the
    // engine runs.
    if (status_ != 0) return kCheckFailed;

    CLogFolderReporting driver(names_, messages_);
    driver.SetDefinitionFile(args.DefinitionFile());
    driver.SetLogDirectory(primary);
    driver.SetStandbyLogDirectory(standby);
    driver.SetUtc(args.Utc());
    // Messages are kept back by the message facility in a silent run, so the engine reports
    // every outcome and the run can tell a written report from one that was not.
    driver.SetDriverContext(false, nullptr, nullptr);
    const bool ok = driver.CreateReport(period.FromUtc(), period.ToUtc(), true);
    if (!ok) return kNotWritten;
    // A successful CreateReport is not enough: the report counts as written only when message 422
    // was produced, and otherwise as incomplete when the incomplete message was.
    if (messages_.Produced(kMsgReportWritten)) return kWritten;
    return messages_.Produced(kMsgReportIncomplete) ? kIncomplete : kNotWritten;
  } catch (const std::bad_alloc&) {
    // Running out of memory anywhere in the run shows message 12 and counts as no report.
    messages_.Show(12, 0);
    return kNotWritten;
  }
}

}  // namespace zor
