// zorreport: a usage report from report log folders, with no server.
//
//   zorreport -Xmlfile:<definition> -Zorpath:<log folder> [-Standbypath:<folder>]
//             (-From:<dd.mm.yyyy[ hh:mm:ss]> -To:<...> | -Lastdays:<n> | -Lasthours:<n>)
//             [-Timezone:UTC] [-Lang:<language id>] [-silent]
//
// Exit status 0 when the report was written; 1 when the report run failed or had nothing to
// write; 2 when an argument failed its check; 3 when no language module could be loaded; 4 when
// the report was written but misses a day file of the period that could not be read. Every
// failure is shown on standard error, nothing at all with "silent".
#include "app/LITFile.h"
#include "app/LITNameSource.h"
#include "app/ProgramStart.h"
#include "app/zorreport/ZorReportArgument.h"
#include "app/zorreport/ZorReportMessages.h"
#include "app/zorreport/ZorReportRun.h"
#include "foundation/DateTime.h"
#include "foundation/FileName.h"
#include "platform/HeapTuning.h"
#include "platform/UserInteraction.h"
#include "zorreport_usage.h"

int main(int argc, char** argv) {
  using namespace zor;
  if (const auto answered = AnswerUsageSwitches(argc, argv, kProgramUsage)) return *answered;
  platform::KeepLargeBlocksForReuse();
  // The locale and the installation's directories first, as the command line is 8-bit text.
  BeginProgramStart();

  CZorReportArgument args;
  ParseZorReportCommandLine(args, argc, argv);

  static platform::SilentUserInteraction silence;
  if (args.Silent()) platform::SetCurrentUserInteraction(&silence);
  const std::uint16_t languageId = TakeStartSwitches(args);

  const String programPath = OwnModulePath();
  LoadedLanguage language;
  String error;
  if (LoadLanguageModule(languageId, programPath, language, error) != 0) {
    if (!args.Silent()) ShowLoaderError(programPath, error);
    return CZorReportRun::kLanguageFailed;
  }

  CZorReportMessages messages(language.module.get(), args.Silent());

  // The 8-bit logs and the name table are in the code page of the servers' installation.
  UseInstallationCodePage([&messages](std::int32_t id, const String& text1, const String& text2) {
    messages.Show(id, 0, text1, text2);
  });

  // Without a ZOR installation there is no name table, and names are shown by their numbers;
  // only a name table that is there but cannot be read is worth a message.
  CLITFile names;
  const int nameStatus = names.Load(CFileName::kOvkInstallCommonRoot);
  if (nameStatus != 0 && !names.FilePath().empty()) {
    CFileName table(names.FilePath());
    if (table.Exists()) {
      messages.Show(nameStatus, 0, names.FilePath());
    }
  }

  const CLITNameSource nameSource(names);
  CZorReportRun run(&nameSource, messages, SystemClock());
  return run.Run(args);
}
