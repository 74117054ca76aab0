// zorusage: usage analytics of a ZOR server's report log, as a page, JSON and CSV. Its switches
// and exit statuses are written once, in docs/man/zorusage.txt (its --help and manual page).
#include "app/LITFile.h"
#include "app/LITNameSource.h"
#include "app/ProgramStart.h"
#include "app/zorreport/ZorReportMessages.h"
#include "app/zorusage/ZorUsageArgument.h"
#include "app/zorusage/ZorUsageRun.h"
#include "foundation/DateTime.h"
#include "foundation/FileName.h"
#include "platform/HeapTuning.h"
#include "platform/UserInteraction.h"
#include "platform/rpc/GrpcTransport.h"
#include "server/MonitorManagerCL.h"
#include "zorusage_usage.h"

int main(int argc, char** argv) {
  using namespace zor;
  // Usage switches are answered and end the program before any start-up work.
  if (const auto answered = AnswerUsageSwitches(argc, argv, kProgramUsage)) return *answered;
  platform::KeepLargeBlocksForReuse();
  BeginProgramStart();
  platform::InstallGrpcTransport();

  CZorUsageArgument args;
  ParseZorUsageCommandLine(args, argc, argv);

  static platform::SilentUserInteraction silence;
  // Silence is set before any message can be shown, and the static object outlives every use of
  // the current interaction.
  if (args.Silent()) platform::SetCurrentUserInteraction(&silence);
  const std::uint16_t languageId = TakeStartSwitches(args);

  const String programPath = OwnModulePath();
  LoadedLanguage language;
  String error;
  if (LoadLanguageModule(languageId, programPath, language, error) != 0) {
    if (!args.Silent()) ShowLoaderError(programPath, error);
    // A failed load ends the program with kLanguageFailed before any check runs.
    return CZorUsageRun::kLanguageFailed;
  }
  CZorReportMessages messages(language.module.get(), args.Silent());
  UseInstallationCodePage([&messages](std::int32_t id, const String& text1, const String& text2) {
    messages.Show(id, 0, text1, text2);
  });

  CLITFile names;
  const int nameStatus = names.Load(CFileName::kOvkInstallCommonRoot);
  // A missing name table is normal and stays silent; only a table that exists but failed to load
  // is reported.
  if (nameStatus != 0 && !names.FilePath().empty() && CFileName(names.FilePath()).Exists()) {
    messages.Show(nameStatus, 0, names.FilePath());
  }
  const CLITNameSource nameSource(names);

  CMonitorManagerCL manager;
  manager.SetModulePath(programPath);
  // The run uses the manager only when "Servername:" is given.
  CZorUsageRun run(&nameSource, messages, SystemClock(), &manager);
  const int status = run.Run(args);
  // The manager's process resources are released after the run, whatever its status, before that
  // status is returned.
  manager.ReleaseProcessResources();
  return status;
}
