/*
 * Reads installation and platform settings one value at a time: each function builds a short-lived
 * registry reader, or calls ReadSetting, and returns what it finds, so no state is kept between
 * calls. Only UseInstalledCodePage changes anything, and what it changes is the 8-bit code page of
 * the whole process.
 */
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
  return ReadSetting(settings::kCodePage);
}

// A missing setting counts as success: an empty value skips the first test, the default code page
// is set and true is returned. An unusable name also ends on the default but returns false.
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
  return ReadSetting(settings::kEnableDcom) == u"Y";
}

String ReadTypeLibraryFile(StringView libraryId, int major, int minor, bool win64) {
  try {
    return ReadSetting(settings::kTypeLibraryFile,
                       Format(settings::kTypeLibraryKey.path, libraryId, major, minor,
                              win64 ? u"win64" : u"win32"));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

String ReadInstallDirectory(InstallProduct product, InstallDirectoryKey key, StringView valueName,
                            std::uint32_t extraAccess) {
  const SettingsKey& subKey = key == InstallDirectoryKey::InstallData
                                  ? settings::kInstallDataKey
                                  : settings::kInstallDirectoriesKey;
  CQrvGuardRegistry reg;
  reg.SelectInstallKey(product);
  // A key that cannot be opened answers empty, the same as a missing value.
  if (reg.OpenKey(subKey.path, nullptr, extraAccess) != 0) return {};
  return reg.ReadString(valueName);
}

}  // namespace zor
