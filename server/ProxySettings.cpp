#include "server/ProxySettings.h"

#include "foundation/Format.h"
#include "platform/Registry.h"
#include "platform/TypeLibrary.h"

namespace zor {
namespace {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

constexpr char16_t kClientInstallationKey[] = u"Software\\TALVO\\LQAV\\Installation";
constexpr char16_t kOleKey[] = u"Software\\Microsoft\\Ole";

bool ReadValue(Hive hive, StringView key, StringView name, RegValue& value) {
  auto& registry = platform::SystemRegistry();
  return registry.OpenKey(hive, key) == platform::kRegOk &&
         registry.QueryValue(hive, key, name, value) == platform::kRegOk;
}

}  // namespace

std::int32_t ReadProxyBusyRetryCount() {
  RegValue value;
  if (!ReadValue(Hive::CurrentUser, kClientInstallationKey, u"MaxWaitServerwhileBusy", value) ||
      value.type != RegType::Dword) {
    return 100;
  }
  const auto count = static_cast<std::int32_t>(value.dword);
  return count > 0 ? count : 100;
}

bool IsComponentRuntimeEnabled() {
  RegValue value;
  return ReadValue(Hive::LocalMachine, kOleKey, u"EnableDCOM", value) &&
         value.type == RegType::String && value.text == u"Y";
}

bool IsTypeLibraryRegistered(int major, int minor, bool win64) {
  const String libraryId = FromUtf8(platform::kLibidZorLicenseServer.ToString());
  const String key =
      Format(win64 ? u"TypeLib\\%s\\%d.%d\\0\\win64" : u"TypeLib\\%s\\%d.%d\\0\\win32", libraryId,
             major, minor);
  RegValue value;
  if (!ReadValue(Hive::ClassesRoot, key, u"", value) || value.type != RegType::String) {
    return false;
  }
  platform::TypeLibraryAttributes attributes;
  if (platform::LoadTypeLibraryFile(value.text, &attributes) != platform::S_OK) return false;
  if (!(attributes.libraryId == platform::kLibidZorLicenseServer)) return false;
  return attributes.major > major || (attributes.major == major && attributes.minor >= minor);
}

std::uint32_t RegisteredTypeLibraries() {
  std::uint32_t set = 0;
  if (IsTypeLibraryRegistered(7, 1, true)) set |= kTypeLibrary71 | kTypeLibraryAnyNewer;
  if (IsTypeLibraryRegistered(6, 1, false)) set |= kTypeLibrary61 | kTypeLibraryAnyNewer;
  if (IsTypeLibraryRegistered(5, 3, false)) set |= kTypeLibrary53;
  return set;
}

}  // namespace zor
