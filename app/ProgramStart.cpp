/*
 * Shared start-up steps of the programs: locale and install directories, the language to use,
 * loading the language module and showing its errors, the program's own path and the
 * installation's code page.
 */
#include "app/ProgramStart.h"

#include <unistd.h>

#include <clocale>
#include <new>
#include <vector>

#include "app/InstallSettings.h"
#include "app/InstalledProgramDirectories.h"
#include "app/LanguageResource.h"
#include "app/MonitorSettings.h"
#include "foundation/CodePage.h"
#include "foundation/InstallDirectoryResolver.h"
#include "platform/Diagnostics.h"
#include "platform/UserInteraction.h"
#include "platform/UserLocale.h"

namespace zor {

void BeginProgramStart() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_TIME, "");
  // Static, so the resolver's pointer stays valid for the whole process, and later calls reuse the
  // object built from the first call's path.
  static const InstalledProgramDirectories installDirectories(OwnModulePath());
  SetInstallDirectoryResolver(&installDirectories);
}

std::uint16_t TakeStartSwitches(const CReportSwitches& args) {
  platform::SetDiagnosticsSilent(args.Silent());
  return args.LanguageId() != 0 ? args.LanguageId() : ChooseLanguageId();
}

std::uint16_t ChooseLanguageId() {
  const std::uint16_t id = ReadLanguageSetting();
  return id != 0 ? id : platform::UserDefaultLanguageId();
}

int LoadLanguageModule(std::uint16_t languageId, const String& programPath, LoadedLanguage& loaded,
                       String& errorText) {
  try {
    CMonitorLanguageResource language(languageId);
    const int status =
        language.LoadModule(loaded.module, loaded.folderNumber, programPath, errorText);
    if (status != 0) return status;
    loaded.languageId = static_cast<std::uint16_t>(language.LanguageId());
    return 0;
  } catch (const std::bad_alloc&) {
    errorText.clear();
    // 12 is returned when memory runs out, with no error text.
    return 12;
  }
}

void ShowLoaderError(const String& programPath, const String& text) {
  try {
    // Without a language module the program's file name is its title.
    platform::MessageBoxRequest request;
    const std::size_t slash = programPath.rfind(u'/');
    // For "/opt/zor/bin/zormonitor" the title is "zormonitor"; a path without "/" is used whole.
    request.title = slash == String::npos ? programPath : programPath.substr(slash + 1);
    request.text = text;
    platform::CurrentUserInteraction().ShowMessage(request);
  } catch (const std::bad_alloc&) {
    // Nothing can be shown without memory; start-up ends all the same.
  }
}

String OwnModulePath() {
  std::vector<char> buf(4096);
  // readlink writes no terminating zero, so only the n bytes it reports are converted; a failed
  // call gives an empty path.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return String();
  return FromLocal(std::string_view(buf.data(), static_cast<std::size_t>(n)));
}

void UseInstallationCodePage(const StartTell& tell) {
  // The value that named no code page is told together with the default used instead.
  if (String value; !UseInstalledCodePage(value)) {
    tell(kMsgUnknownCodePage, value, String(kDefaultCodePage));
  }
}

}  // namespace zor
