#include "app/InstallSettings.h"

#include <new>

#include "foundation/CodePage.h"
#include "foundation/Format.h"

namespace zor {

std::vector<String> ReadClientServerList() {
  CQrvGuardReleaseRegistry reg;
  return reg.ReadClientServerList();
}

std::int32_t ReadBusyRetryCount() {
  CQrvGuardReleaseRegistry reg;
  return reg.ReadBusyRetryCount();
}

String ReadReportPath() {
  CRegistryServer reg;
  return reg.GetReportPath();
}

String ReadEightBitCodePage() {
  CRegistryServer reg;
  if (reg.OpenKey() != 0) return {};
  return reg.ReadString(u"CodePage", true);
}

bool UseInstalledCodePage(String& value) {
  value = ReadEightBitCodePage();
  if (!value.empty() && SetEightBitCodePage(value)) return true;
  SetEightBitCodePage(kDefaultCodePage);
  return value.empty();
}

String ReadDefaultServer() {
  CServerConfigRegistry reg;
  return reg.ReadDefaultServer();
}

bool IsDcomEnabled() {
  CQrvGuardRegistry reg;
  reg.SelectKey(platform::Hive::LocalMachine, u"Software\\Microsoft\\Ole\\");
  return reg.OpenKey() == 0 && reg.ReadString(u"EnableDCOM") == u"Y";
}

String ReadTypeLibraryFile(StringView libraryId, int major, int minor, bool win64) {
  try {
    CQrvGuardRegistry reg;
    reg.SelectKey(platform::Hive::ClassesRoot,
                  Format(win64 ? u"TypeLib\\%s\\%d.%d\\0\\win64" : u"TypeLib\\%s\\%d.%d\\0\\win32",
                         libraryId, major, minor));
    if (reg.OpenKey() != 0) return {};
    return reg.ReadString(u"");
  } catch (const std::bad_alloc&) {
    return {};
  }
}

String ReadInstallDirectory(InstallProduct product, InstallDirectoryKey key, StringView valueName,
                            std::uint32_t extraAccess) {
  CQrvGuardRegistry reg;
  reg.SelectInstallKey(product);
  const char16_t* subKey =
      key == InstallDirectoryKey::InstallData ? u"InstallData" : u"InstallInfo\\Directories";
  if (reg.OpenKey(subKey, nullptr, extraAccess) != 0) return {};
  return reg.ReadString(valueName);
}

}  // namespace zor
