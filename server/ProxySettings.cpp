/*
 * Answers what the server proxy needs from the settings store: the busy retry count, whether the
 * component runtime switch reads exactly "Y", and a bit set of the server type library versions
 * whose registered file loads as that library.
 */
#include "server/ProxySettings.h"

#include "foundation/Format.h"
#include "platform/TypeLibrary.h"
#include "server/QrvGuardRegistry.h"

namespace zor {

std::int32_t ReadProxyBusyRetryCount() {
  CQrvGuardReleaseRegistry reg;
  return reg.ReadBusyRetryCount();
}

bool IsComponentRuntimeEnabled() {
  return ReadSetting(settings::kEnableDcom) == u"Y";
}

bool IsTypeLibraryRegistered(int major, int minor, bool win64) {
  const String libraryId = FromUtf8(platform::kLibidZorLicenseServer.ToString());
  const String file = ReadSetting(
      settings::kTypeLibraryFile,
      Format(settings::kTypeLibraryKey.path, libraryId, major, minor, win64 ? u"win64" : u"win32"));
  if (file.empty()) return false;
  platform::TypeLibraryAttributes attributes;
  if (platform::LoadTypeLibraryFile(file, &attributes) != platform::S_OK) return false;
  if (!(attributes.libraryId == platform::kLibidZorLicenseServer)) return false;
  // A newer registration satisfies an older request: asking for 7.1, a loaded 7.3 or 8.0 passes, a
  // loaded 7.0 does not.
  return attributes.major > major || (attributes.major == major && attributes.minor >= minor);
}

std::uint32_t RegisteredTypeLibraries() {
  std::uint32_t set = 0;
  // 7.1 and 6.1 also set kTypeLibraryAnyNewer, 5.3 does not: only 5.3 registered gives 4, only 6.1
  // gives 3.
  if (IsTypeLibraryRegistered(7, 1, true)) set |= kTypeLibrary71 | kTypeLibraryAnyNewer;
  if (IsTypeLibraryRegistered(6, 1, false)) set |= kTypeLibrary61 | kTypeLibraryAnyNewer;
  if (IsTypeLibraryRegistered(5, 3, false)) set |= kTypeLibrary53;
  return set;
}

}  // namespace zor
