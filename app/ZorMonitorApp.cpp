/*
 * Drives the process's start-up on the one manager: COM, the command line, the program version,
 * the language module, the code page and the name table are set up in this order, then one mode
 * runs and its status becomes the exit status. A language failure stops start-up with
 * kLanguageFailed before any mode runs. Code-page and name-table problems are only shown, and
 * never in silent runs. ExitInstance afterwards releases the manager's process-wide resources.
 */
#include "app/ZorMonitorApp.h"

#include <utility>

#include "app/ProgramStart.h"
#include "app/StoreCredentialsRun.h"
#include "foundation/Format.h"
#include "foundation/StatusCodes.h"
#include "server/ComSetup.h"
#include "server/FileVersionInfo.h"
#include "server/LicenseMessage.h"
#include "server/MessageIds.h"
#include "server/QrvGuardRegistry.h"

namespace zor {

CZorMonitorApp& CZorMonitorApp::Instance() {
  // A function-local static, built on the first call and shared by every later caller.
  static CZorMonitorApp app;
  return app;
}

int CZorMonitorApp::InitInstance(int argc, const char* const* argv, RunModes& modes) {
  // The locale and the installation's directories first, as the command line is 8-bit text.
  BeginProgramStart();

  std::int32_t hresult = 0;
  InitialiseCom(hresult);  // start-up goes on whatever it answers

  CZorMonitorArgument args;
  ParseCommandLine(args, argc, argv);
  requestedLanguageId_ = TakeStartSwitches(args);

  // The module path must be set before the version and the language are read, since both use it.
  manager_.SetModulePath(OwnModulePath());

  FileVersionInfo version(manager_.ModulePath(), FileVersionInfo::kFileVersion);
  programVersion_ = version.ShortVersion();
  fileVersionText_ = version.FileVersion();
  manager_.SetProgramVersion(programVersion_);  // sent to the server at log-on

  String error;
  if (LoadLanguage(requestedLanguageId_, error) != 0) {
    if (!args.Silent()) ShowLoaderError(manager_.ModulePath(), error);
    return kLanguageFailed;
  }
  UseCodePage(args.Silent());
  LoadNameTable(args.Silent());

  // -storecredentials wins over -createreport when both are given; monitor mode is the fallback.
  if (args.StoreCredentials()) return RunStoreCredentials(manager_, args);
  if (args.CreateReport()) return modes.RunBatchReport(manager_, args);
  return modes.RunMonitorDialog(manager_);
}

int CZorMonitorApp::LoadLanguage(std::uint16_t languageId, String& errorText) {
  LoadedLanguage loaded;
  const int status = LoadLanguageModule(languageId, manager_.ModulePath(), loaded, errorText);
  if (status != 0) return status;
  manager_.SetResourceModule(std::move(loaded.module), loaded.languageId, loaded.folderNumber);
  return 0;
}

void CZorMonitorApp::UseCodePage(bool silent) {
  UseInstallationCodePage(
      [this, silent](std::int32_t id, const String& text1, const String& text2) {
        if (silent) return;
        CMonitorLicenseMessage message(manager_.ResourceModule());
        message.ShowMessage(id, kApplicationNameText, nullptr, text1, text2);
      });
}

void CZorMonitorApp::LoadNameTable(bool silent) {
  const int status = nameTable_.Load(CFileName::kOvkInstallCommonRoot);
  if (status == 0 || silent) return;
  CMonitorLicenseMessage message(manager_.ResourceModule());
  message.ShowMessage(status, kApplicationNameText, nullptr, nameTable_.FilePath());
}

String CZorMonitorApp::ApplicationName(int kind) const {
  const String title = platform::LoadText(manager_.ResourceModule(), kApplicationNameText);
  // For example, a title text T gives T for kind 1 and "T x64" for kind 0 or 2.
  return kind == 1 ? title : Format(u"%s x64", title);
}

int CZorMonitorApp::ExitInstance() {
  manager_.ReleaseProcessResources();
  return 0;
}

}  // namespace zor
