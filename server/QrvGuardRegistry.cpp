/*
 * Wraps the platform registry in objects that select a hive and path, open that key, read, write,
 * delete or enumerate its values and close it again. Open copies the selected root and path into
 * openRoot_ and openPath_, and every value access goes by that copy. Failures become empty text, a
 * default number or kStatusRegistryFailed, with out-of-memory caught at each step. The free
 * ReadSetting and WriteSetting functions do one open, access and close round on a fresh object.
 */
#include "server/QrvGuardRegistry.h"

#include <new>

#include "foundation/Format.h"

namespace zor {
namespace {

using platform::Hive;
using platform::RegType;
using platform::RegValue;
using platform::SystemRegistry;

// Opens the key of a setting for one access: 0, or kStatusRegistryFailed.
long OpenSettingKey(CQrvGuardRegistry& reg, const SettingsKey& key, StringView keyPath,
                    bool forWriting) {
  // An empty keyPath means the key's own path; a filled-in pattern path replaces it but keeps the
  // key's hive.
  reg.SelectKey(key.hive, keyPath.empty() ? StringView(key.path) : keyPath);
  return forWriting ? reg.CreateKey() : reg.OpenKey();
}

}  // namespace

CQrvGuardRegistry::CQrvGuardRegistry() : path_(settings::kClientKey.path) {}

CQrvGuardRegistry::~CQrvGuardRegistry() {
  CloseKey();
}

void CQrvGuardRegistry::SelectMonitorKey() {
  Select(settings::kMonitorKey);
}

void CQrvGuardRegistry::SelectToolsKey() {
  Select(settings::kToolsKey);
}

void CQrvGuardRegistry::SelectTalvoKey(StringView subPath) {
  root_ = Hive::CurrentUser;
  path_ = settings::kMakerKey;
  path_ += subPath;
}

// Keeps root_: after SelectInstallKey, for example, the client path is looked up under that
// product's hive, not under the current user.
void CQrvGuardRegistry::SelectClientKey() {
  path_ = settings::kClientKey.path;
}

void CQrvGuardRegistry::SelectInstallKey(InstallProduct product) {
  switch (product) {
    case InstallProduct::Ovk:
      Select(settings::kOvkKey);
      break;
    case InstallProduct::License:
      Select(settings::kLicenseKey);
      break;
    case InstallProduct::Zor:
      Select(settings::kZorKey);
      break;
  }
}

void CQrvGuardRegistry::SelectKey(Hive root, StringView path) {
  root_ = root;
  path_ = String(path);
}

long CQrvGuardRegistry::Open(const char16_t* subKey, long* rawError, std::uint32_t access,
                             bool create) {
  // Any key already open is closed first, so a failed open leaves no key open rather than the
  // earlier one.
  CloseKey();
  if (rawError != nullptr) *rawError = platform::kRegOk;
  long rc = platform::kRegOk;
  try {
    if (subKey != nullptr) {
      path_ += subKey;
      path_ += u'\\';
    }
    rc = create ? SystemRegistry().CreateKey(root_, path_) : SystemRegistry().OpenKey(root_, path_);
    if (rc == platform::kRegOk) {
      openRoot_ = root_;
      openPath_ = path_;
      open_ = true;
      // Only kKeySetValue decides writing: kKeyWrite (0x20006) has it and kKeyRead (0x20019) lacks
      // it, so OpenKey gives a read-only key unless extraAccess adds kKeySetValue.
      writable_ = (access & kKeySetValue) != 0;
      return 0;
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory, for example while extending the path, is passed on as the platform's
    // out-of-memory code in rawError; the result is still kStatusRegistryFailed.
    rc = platform::kRegOutOfMemory;
  }
  if (rawError != nullptr) *rawError = rc;
  return kStatusRegistryFailed;
}

long CQrvGuardRegistry::OpenKey(const char16_t* subKey, long* rawError, std::uint32_t extraAccess) {
  return Open(subKey, rawError, kKeyRead | extraAccess, false);
}

long CQrvGuardRegistry::CreateKey(const char16_t* subKey, long* rawError,
                                  std::uint32_t extraAccess) {
  return Open(subKey, rawError, kKeyWrite | extraAccess, true);
}

void CQrvGuardRegistry::CloseKey() {
  open_ = false;
  writable_ = false;
  openPath_.clear();
}

// A missing value, a value of another type and an empty string all come back as the same empty
// text.
String CQrvGuardRegistry::ReadString(StringView name, bool dwordAsText) {
  if (!open_) return {};
  try {
    RegValue value;
    if (SystemRegistry().QueryValue(openRoot_, openPath_, name, value) != platform::kRegOk)
      return {};
    if (value.type == RegType::String) return value.text;
    if (value.type == RegType::Dword && dwordAsText) {
      // The DWORD is shown signed: a stored 0xFFFFFFFF reads as "-1".
      return Format(u"%d", static_cast<std::int32_t>(value.dword));
    }
  } catch (const std::bad_alloc&) {
  }
  return {};
}

std::int32_t CQrvGuardRegistry::ReadDword(StringView name, std::int32_t defaultValue) {
  if (!open_) return defaultValue;
  try {
    RegValue value;
    // A value of another type is not taken for a number, whatever its bytes.
    if (SystemRegistry().QueryValue(openRoot_, openPath_, name, value) == platform::kRegOk &&
        value.type == RegType::Dword) {
      return static_cast<std::int32_t>(value.dword);
    }
  } catch (const std::bad_alloc&) {
  }
  return defaultValue;
}

long CQrvGuardRegistry::WriteString(StringView name, StringView text) {
  if (!open_ || !writable_) return kStatusRegistryFailed;
  try {
    RegValue value;
    value.type = RegType::String;
    value.text = String(text);
    return SystemRegistry().SetValue(openRoot_, openPath_, name, value) == platform::kRegOk
               ? 0
               : kStatusRegistryFailed;
  } catch (const std::bad_alloc&) {
    return kStatusRegistryFailed;
  }
}

long CQrvGuardRegistry::WriteDword(StringView name, std::uint32_t dword) {
  if (!open_ || !writable_) return kStatusRegistryFailed;
  RegValue value;
  value.type = RegType::Dword;
  value.dword = dword;
  return SystemRegistry().SetValue(openRoot_, openPath_, name, value) == platform::kRegOk
             ? 0
             : kStatusRegistryFailed;
}

long CQrvGuardRegistry::DeleteValue(StringView name, std::uint32_t extraAccess) {
  bool openedHere = false;
  // With nothing open it opens the selected key itself with write access; a missing key is not
  // created, so deleting from it fails.
  if (!open_) {
    if (Open(nullptr, nullptr, kKeyWrite | extraAccess, false) != 0) return kStatusRegistryFailed;
    openedHere = true;
  }
  // When the caller's key is open read-only, writable_ is false and the delete fails without a
  // platform call.
  long rc =
      writable_ && SystemRegistry().DeleteValue(openRoot_, openPath_, name) == platform::kRegOk
          ? 0
          : kStatusRegistryFailed;
  if (openedHere) CloseKey();
  return rc;
}

long CQrvGuardRegistry::EnumValueName(std::uint32_t index, String& name) {
  name.clear();
  if (!open_) return kStatusRegistryFailed;
  try {
    long rc = SystemRegistry().EnumValue(openRoot_, openPath_, index, name);
    // The name is cleared on every failure, so a caller never sees a partial or stale name.
    if (rc != platform::kRegOk) name.clear();
    return rc;
  } catch (const std::bad_alloc&) {
    name.clear();
    // Out of memory gives the platform code, not kStatusRegistryFailed, so a loop that runs until
    // a non-zero result stops here just as after the last value.
    return platform::kRegOutOfMemory;
  }
}

std::vector<String> CQrvGuardReleaseRegistry::ReadClientServerList() {
  std::vector<String> servers;
  Select(settings::kClientServer.key);
  if (OpenKey() != 0) return servers;
  try {
    // Counts down from kMaxClientServers - 1: with 10 the list begins with the value for 9 and
    // ends with the one for 0.
    for (int n = kMaxClientServers - 1; n >= 0; --n) {
      String server = ReadString(Format(settings::kClientServer.name, n));
      if (!server.empty()) servers.push_back(std::move(server));
    }
  } catch (const std::bad_alloc&) {
  }
  CloseKey();
  return servers;
}

std::int32_t CQrvGuardReleaseRegistry::ReadBusyRetryCount() {
  constexpr DwordSetting kCount = settings::kBusyRetryCount;
  Select(kCount.key);
  if (OpenKey() != 0) return kCount.fallback;
  const std::int32_t count = Read(kCount);
  CloseKey();
  // Read already gives the fallback for a missing or non-DWORD value; a stored 0 or negative count
  // is replaced here too, so -5 becomes the fallback.
  return count > 0 ? count : kCount.fallback;
}

CRegistryServer::CRegistryServer() {
  // Selected once: GetReportPath opens whatever key is selected at that time, so a later Select
  // changes where it reads.
  SelectInstallKey(InstallProduct::Zor);
}

String CRegistryServer::GetReportPath() {
  if (OpenKey() != 0) return {};
  String path = Read(settings::kReportPath);
  CloseKey();
  return path;
}

CServerConfigRegistry::CServerConfigRegistry() {
  Select(settings::kDefaultServer.key);
}

const String& CServerConfigRegistry::ReadDefaultServer() {
  // Cleared first, so a key that does not open leaves DefaultServer() empty instead of the last
  // value read.
  defaultServer_.clear();
  if (OpenKey() == 0) {
    defaultServer_ = Read(settings::kDefaultServer);
    CloseKey();
  }
  return defaultServer_;
}

std::int32_t ReadSetting(const DwordSetting& setting, StringView keyPath) {
  try {
    CQrvGuardRegistry reg;
    if (OpenSettingKey(reg, setting.key, keyPath, false) != 0) return setting.fallback;
    return reg.Read(setting);
  } catch (const std::bad_alloc&) {
    return setting.fallback;
  }
}

String ReadSetting(const StringSetting& setting, StringView keyPath) {
  try {
    CQrvGuardRegistry reg;
    if (OpenSettingKey(reg, setting.key, keyPath, false) != 0) return {};
    return reg.Read(setting);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

long WriteSetting(const DwordSetting& setting, std::uint32_t value, StringView keyPath) {
  try {
    CQrvGuardRegistry reg;
    // Writing goes through CreateKey, so missing keys on the path are created and the key is
    // writable.
    if (OpenSettingKey(reg, setting.key, keyPath, true) != 0) return kStatusRegistryFailed;
    return reg.Write(setting, value);
  } catch (const std::bad_alloc&) {
    return kStatusRegistryFailed;
  }
}

long WriteSetting(const StringSetting& setting, StringView text, StringView keyPath) {
  try {
    CQrvGuardRegistry reg;
    if (OpenSettingKey(reg, setting.key, keyPath, true) != 0) return kStatusRegistryFailed;
    return reg.Write(setting, text);
  } catch (const std::bad_alloc&) {
    return kStatusRegistryFailed;
  }
}

}  // namespace zor
