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
#include <clocale>
#include <memory>

#include "app/InstallSettings.h"
#include "app/LITFile.h"
#include "app/LITNameSource.h"
#include "app/LanguageResource.h"
#include "app/ZorMonitorApp.h"
#include "app/zorreport/ZorReportArgument.h"
#include "app/zorreport/ZorReportMessages.h"
#include "app/zorreport/ZorReportRun.h"
#include "foundation/CodePage.h"
#include "foundation/DateTime.h"
#include "foundation/FileName.h"
#include "platform/Diagnostics.h"
#include "platform/ModuleVersionSource.h"
#include "platform/UserInteraction.h"
#include "server/RegistryInstallDirectories.h"

int main(int argc, char** argv) {
  using namespace zor;
  // The user's locale for 8-bit text and for dates and times; numbers keep the C library's form.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");
  // The installation's directories, as its settings name them.
  static RegistryInstallDirectories installDirectories;
  SetInstallDirectoryResolver(&installDirectories);

  CZorReportArgument args;
  ParseZorReportCommandLine(args, argc, argv);

  static platform::SilentUserInteraction silence;
  if (args.Silent()) platform::SetCurrentUserInteraction(&silence);
  platform::SetDiagnosticsSilent(args.Silent());

  // The language module must carry this program's version, read from its version note.
  static platform::ModuleVersionSource versions;
  platform::SetSystemVersionSource(&versions);

  const String programPath = OwnModulePath();
  CMonitorLanguageResource language(args.LanguageId() != 0 ? args.LanguageId()
                                                           : ChooseLanguageId());
  std::unique_ptr<platform::ResourceModule> module;
  int folderNumber = 0;
  String error;
  if (language.LoadModule(module, folderNumber, programPath, error) != 0) {
    if (!args.Silent()) ShowLoaderError(programPath, error);
    return CZorReportRun::kLanguageFailed;
  }

  CZorReportMessages messages(module.get(), args.Silent());

  // The 8-bit logs and the name table are in the code page of the servers' installation.
  if (String codePage; !UseInstalledCodePage(codePage)) {
    messages.Show(kMsgUnknownCodePage, 0, codePage, String(kDefaultCodePage));
  }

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
