#include "app/ZorMonitorApp.h"

#include <unistd.h>

#include <clocale>
#include <vector>

#include "app/QrvGuardRegistry.h"
#include "platform/UserLocale.h"
#include "server/ComSetup.h"
#include "server/FileVersionInfo.h"

namespace zor {

CZorMonitorApp& CZorMonitorApp::Instance() {
  static CZorMonitorApp app;
  return app;
}

int CZorMonitorApp::InitInstance(int argc, const char* const* argv, RunModes& modes) {
  // All 8-bit text of the program follows the user's locale.
  std::setlocale(LC_CTYPE, "");

  std::int32_t hresult = 0;
  InitialiseCom(hresult);  // start-up goes on whatever it answers

  CZorMonitorArgument args;
  ParseCommandLine(args, argc, argv);
  requested_language_id_ = args.LanguageId() != 0 ? args.LanguageId() : ChooseLanguageId();

  manager_.SetModulePath(OwnModulePath());

  FileVersionInfo version(manager_.ModulePath(), FileVersionInfo::kFileVersion);
  program_version_ = version.ShortVersion();
  file_version_text_ = version.FileVersion();

  if (args.CreateReport()) return modes.RunBatchReport(manager_, args);
  return modes.RunMonitorDialog(manager_);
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
