/*
 * Checks that, with RegistryInstallDirectories installed as the directory resolver and an
 * in-memory registry as the system registry, CFileName::SetDirectory on a negative location number
 * yields the directory stored in a value under Software\TALVO of the local-machine hive. The first
 * test maps each location to "/root" plus its negated number and checks every one; the second
 * checks that an absent or non-text value gives an empty directory.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/FileName.h"
#include "platform/MemoryRegistry.h"
#include "server/RegistryInstallDirectories.h"
#include "support/ScopedInstallDirectories.h"
#include "support/ScopedSystemRegistry.h"

namespace zor {
namespace {

// Through CFileName, as start-up installs the resolver.
class RegistryInstallDirectoriesTest : public ::testing::Test {
 protected:
  platform::MemoryRegistry registry_;
  // Declared after registry_, so registry_ is built before this scope object and destroyed after
  // it; the same order holds for directories_ and directoriesScope_.
  test::ScopedSystemRegistry registryScope_{registry_};
  RegistryInstallDirectories directories_;
  test::ScopedInstallDirectories directoriesScope_{directories_};
};

TEST_F(RegistryInstallDirectoriesTest, InstallDirectoriesComeFromTheLocalMachineHive) {
  struct Row {
    int location;
    const char* key;
    const char* value;
  };
  // Each row: a location number, its key below Software\TALVO, and the value name; row -24 gets
  // "CommonRoot"="/root24" under OVK\InstallInfo\Directories.
  const Row rows[] = {
      {-24, "OVK\\InstallInfo\\Directories", "CommonRoot"},
      {-23, "License\\InstallInfo\\Directories", "CommonRoot"},
      {-22, "ZOR\\InstallInfo\\Directories", "CommonRoot"},
      {-16, "OVK\\InstallInfo\\Directories", "DataRoot"},
      {-15, "OVK\\InstallInfo\\Directories", "ProgramRoot"},
      {-14, "OVK\\InstallData", "CommonRoot"},
      {-13, "License\\InstallData", "CommonRoot"},
      {-12, "ZOR\\InstallData", "CommonRoot"},
      {-11, "ZOR\\InstallInfo\\Directories", "DataRoot"},
      {-10, "ZOR\\InstallInfo\\Directories", "ProgramRoot"},
      {-9, "License\\InstallInfo\\Directories", "DataRoot"},
      {-8, "License\\InstallInfo\\Directories", "ProgramRoot"},
  };
  // Each key once, with all of its values.
  std::map<std::string, std::string> keys;
  for (const auto& r : rows) {
    // Appends one .reg value line per row, so the OVK\InstallInfo\Directories entry collects
    // CommonRoot, DataRoot and ProgramRoot.
    keys[r.key] +=
        std::string("\"") + r.value + "\"=\"/root" + std::to_string(-r.location) + "\"\n";
  }
  std::string hive = "Windows Registry Editor Version 5.00\n";
  for (const auto& [key, values] : keys) hive += "[Software\\TALVO\\" + key + "]\n" + values;
  ASSERT_EQ(registry_.Load(platform::Hive::LocalMachine, hive), platform::kRegOk);

  for (const auto& r : rows) {
    CFileName name;
    // The text passed here does not appear in the result: location -24 is expected to give exactly
    // "/root24/", the registry value plus a trailing slash.
    name.SetDirectory(r.location, u"ignored");
    EXPECT_EQ(name.GetDirectory(), FromUtf8("/root" + std::to_string(-r.location) + "/"))
        << r.location;
  }
  EXPECT_EQ(directories_.Resolve(CFileName::kTemporaryDirectory), u"") << "no install location";
}

TEST_F(RegistryInstallDirectoriesTest, MissingOrNonTextValueGivesEmptyDirectory) {
  // DataRoot exists but holds a dword, and no License key exists at all, so both lookups below
  // meet a value that cannot be used.
  ASSERT_EQ(registry_.Load(platform::Hive::LocalMachine,
                           "Windows Registry Editor Version 5.00\n"
                           "[Software\\TALVO\\ZOR\\InstallInfo\\Directories]\n"
                           "\"DataRoot\"=dword:00000001\n"),
            platform::kRegOk);
  CFileName name;
  name.SetDirectory(CFileName::kZorDataRoot);
  EXPECT_EQ(name.GetDirectory(), u"");
  name.SetDirectory(CFileName::kLicenseDataRoot);
  EXPECT_EQ(name.GetDirectory(), u"");
  EXPECT_TRUE(name.IsEmpty());
}

}  // namespace
}  // namespace zor
