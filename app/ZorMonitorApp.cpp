#include "app/ZorMonitorApp.h"

#include <unistd.h>

#include <clocale>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/InstallSettings.h"
#include "app/LanguageResource.h"
#include "app/QrvGuardRegistry.h"
#include "app/StoreCredentialsRun.h"
#include "foundation/CodePage.h"
#include "foundation/Format.h"
#include "platform/Diagnostics.h"
#include "platform/UserInteraction.h"
#include "platform/UserLocale.h"
#include "server/ComSetup.h"
#include "server/FileVersionInfo.h"
#include "server/LicenseMessage.h"

namespace zor {
namespace {

constexpr std::int32_t kApplicationNameText = 1055;

}  // namespace

CZorMonitorApp& CZorMonitorApp::Instance() {
  static CZorMonitorApp app;
  return app;
}

int CZorMonitorApp::InitInstance(int argc, const char* const* argv, RunModes& modes) {
  // All 8-bit text of the program follows the user's locale, and so do dates and times written
  // without a format of their own. Numbers keep the C library's form.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");

  std::int32_t hresult = 0;
  InitialiseCom(hresult);  // start-up goes on whatever it answers

  CZorMonitorArgument args;
  ParseCommandLine(args, argc, argv);
  // A silent run says nothing on standard error, not even about its settings or its transport.
  platform::SetDiagnosticsSilent(args.Silent());
  requested_language_id_ = args.LanguageId() != 0 ? args.LanguageId() : ChooseLanguageId();

  manager_.SetModulePath(OwnModulePath());

  FileVersionInfo version(manager_.ModulePath(), FileVersionInfo::kFileVersion);
  program_version_ = version.ShortVersion();
  file_version_text_ = version.FileVersion();
  manager_.SetProgramVersion(program_version_);  // sent to the server at log-on

  String error;
  if (LoadLanguage(requested_language_id_, error) != 0) {
    if (!args.Silent()) ShowLoaderError(manager_.ModulePath(), error);
    return kLanguageFailed;
  }
  UseCodePage(args.Silent());
  LoadNameTable(args.Silent());

  if (args.StoreCredentials()) return RunStoreCredentials(manager_, args);
  if (args.CreateReport()) return modes.RunBatchReport(manager_, args);
  return modes.RunMonitorDialog(manager_);
}

int CZorMonitorApp::LoadLanguage(std::uint16_t languageId, String& errorText) {
  try {
    CMonitorLanguageResource language(languageId);
    std::unique_ptr<platform::ResourceModule> module;
    int folderNumber = 0;
    const int status = language.LoadModule(module, folderNumber, manager_.ModulePath(), errorText);
    if (status != 0) return status;
    manager_.SetResourceModule(std::move(module), static_cast<std::uint16_t>(language.LanguageId()),
                               folderNumber);
    return 0;
  } catch (const std::bad_alloc&) {
    errorText.clear();
    return 12;
  }
}

void CZorMonitorApp::UseCodePage(bool silent) {
  String value;
  if (UseInstalledCodePage(value) || silent) return;
  CMonitorLicenseMessage message(manager_.ResourceModule());
  message.ShowMessage(kMsgUnknownCodePage, kApplicationNameText, nullptr, value,
                      String(kDefaultCodePage));
}

void CZorMonitorApp::LoadNameTable(bool silent) {
  const int status = name_table_.Load(CFileName::kOvkInstallCommonRoot);
  if (status == 0 || silent) return;
  CMonitorLicenseMessage message(manager_.ResourceModule());
  message.ShowMessage(status, kApplicationNameText, nullptr, name_table_.FilePath());
}

String CZorMonitorApp::ApplicationName(int kind) const {
  const String title = platform::LoadText(manager_.ResourceModule(), kApplicationNameText);
  return kind == 1 ? title : Format(u"%s x64", title);
}

void ShowLoaderError(const String& programPath, const String& text) {
  try {
    // Without a language module the program's file name is its title.
    platform::MessageBoxRequest request;
    const std::size_t slash = programPath.rfind(u'/');
    request.title = slash == String::npos ? programPath : programPath.substr(slash + 1);
    request.text = text;
    platform::CurrentUserInteraction().ShowMessage(request);
  } catch (const std::bad_alloc&) {
    // Nothing can be shown without memory; start-up ends all the same.
  }
}

int CZorMonitorApp::ExitInstance() {
  manager_.ReleaseProcessResources();
  return 0;
}

std::uint16_t ChooseLanguageId() {
  const std::uint16_t user_default = platform::UserDefaultLanguageId();
  CQrvGuardRegistry registry;
  registry.SelectMonitorKey();
  if (registry.OpenKey() != 0) return user_default;
  const auto value = static_cast<std::uint32_t>(registry.ReadDword(u"Language", 0));
  return (value & 0xFFFF) != 0 ? static_cast<std::uint16_t>(value & 0xFFFF) : user_default;
}

String OwnModulePath() {
  std::vector<char> buf(4096);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return String();
  return FromLocal(std::string_view(buf.data(), static_cast<std::size_t>(n)));
}

}  // namespace zor
