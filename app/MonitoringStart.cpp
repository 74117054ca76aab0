/*
 * Runs start-up for an unattended monitoring program in a fixed order. Locale and directories come
 * first, then COM and a silenced diagnostics log. Then comes the program's path, which the version
 * lookup and the language loading both read back from the manager.
 */
#include "app/MonitoringStart.h"

#include "app/InstallSettings.h"
#include "app/ProgramStart.h"
#include "foundation/FileName.h"
#include "platform/Diagnostics.h"
#include "server/ComSetup.h"
#include "server/FileVersionInfo.h"

namespace zor {

void StartMonitoringProgram(CMonitorManagerCL& manager, CLITFile& nameTable) {
  BeginProgramStart();
  std::int32_t hresult = 0;
  InitialiseCom(hresult);
  // Standard output carries the verdict; the transport's own log stays off it.
  platform::SetDiagnosticsSilent(true);
  manager.SetModulePath(OwnModulePath());
  FileVersionInfo version(manager.ModulePath(), FileVersionInfo::kFileVersion);
  manager.SetProgramVersion(version.ShortVersion());
  LoadedLanguage language;
  String error;
  // A failed load leaves the manager without a resource module, and its error text is dropped.
  if (LoadLanguageModule(ChooseLanguageId(), manager.ModulePath(), language, error) == 0) {
    manager.SetResourceModule(std::move(language.module), language.languageId,
                              language.folderNumber);
  }
  String codePage;
  UseInstalledCodePage(codePage);
  nameTable.Load(CFileName::kOvkInstallCommonRoot);
}

}  // namespace zor
