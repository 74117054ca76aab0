/*
 * Maps an install-location id to a directory named in the local-machine settings store. A fixed
 * table pairs each id with a key path and value name; Resolve scans it for the matching id, opens
 * that key and returns the value only when it is text. Every failure yields an empty string, so
 * callers cannot tell a missing key from an unlisted id.
 */
#include "server/RegistryInstallDirectories.h"

#include "foundation/FileName.h"
#include "platform/Registry.h"

namespace zor {
namespace {

// One table row: the CFileName location id, the key path below the hive, and the value name within
// it.
struct InstallDirectory {
  int location;
  const char16_t* key;
  const char16_t* value;
};

// The install directories of the ZOR software, under the local-machine hive.
constexpr InstallDirectory kInstallDirectories[] = {
    {CFileName::kOvkCommonRoot, u"Software\\TALVO\\OVK\\InstallInfo\\Directories", u"CommonRoot"},
    {CFileName::kLicenseCommonRoot, u"Software\\TALVO\\License\\InstallInfo\\Directories",
     u"CommonRoot"},
    {CFileName::kZorCommonRoot, u"Software\\TALVO\\ZOR\\InstallInfo\\Directories", u"CommonRoot"},
    {CFileName::kOvkDataRoot, u"Software\\TALVO\\OVK\\InstallInfo\\Directories", u"DataRoot"},
    {CFileName::kOvkProgramRoot, u"Software\\TALVO\\OVK\\InstallInfo\\Directories", u"ProgramRoot"},
    {CFileName::kOvkInstallCommonRoot, u"Software\\TALVO\\OVK\\InstallData", u"CommonRoot"},
    {CFileName::kLicenseInstallCommonRoot, u"Software\\TALVO\\License\\InstallData", u"CommonRoot"},
    {CFileName::kZorInstallCommonRoot, u"Software\\TALVO\\ZOR\\InstallData", u"CommonRoot"},
    {CFileName::kZorDataRoot, u"Software\\TALVO\\ZOR\\InstallInfo\\Directories", u"DataRoot"},
    {CFileName::kZorProgramRoot, u"Software\\TALVO\\ZOR\\InstallInfo\\Directories", u"ProgramRoot"},
    {CFileName::kLicenseDataRoot, u"Software\\TALVO\\License\\InstallInfo\\Directories",
     u"DataRoot"},
    {CFileName::kLicenseProgramRoot, u"Software\\TALVO\\License\\InstallInfo\\Directories",
     u"ProgramRoot"},
};

}  // namespace

String RegistryInstallDirectories::Resolve(int location) const {
  for (const InstallDirectory& entry : kInstallDirectories) {
    if (entry.location != location) continue;
    auto& registry = platform::SystemRegistry();
    if (registry.OpenKey(platform::Hive::LocalMachine, entry.key) != platform::kRegOk) {
      return String();
    }
    platform::RegValue value;
    // A value of any other type, such as a number, is treated as absent rather than converted.
    if (registry.QueryValue(platform::Hive::LocalMachine, entry.key, entry.value, value) !=
            platform::kRegOk ||
        value.type != platform::RegType::String) {
      return String();
    }
    return value.text;
  }
  // Reached only when no row carries the id.
  return String();
}

}  // namespace zor
