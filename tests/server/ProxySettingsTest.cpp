/*
 * Checks the settings the proxy reads from the registry: whether a type library version counts as
 * registered, whether the component runtime is on, and how many busy retries to allow. Each test
 * loads texts into a memory registry that is installed as the system registry for the fixture.
 * Descriptor files are written into a temporary directory.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/MemoryRegistry.h"
#include "platform/TypeLibrary.h"
#include "server/ProxySettings.h"
#include "support/ScopedSystemRegistry.h"
#include "support/TempDir.h"

namespace zor {
namespace {

constexpr char kHead[] = "Windows Registry Editor Version 5.00\n\n";

class ProxySettingsTest : public testing::Test {
 protected:
  // Registers the file under the key of version 7.1 (win64).
  void Register71(const std::string& file) {
    const std::string text = std::string(kHead) + "[TypeLib\\" +
                             platform::kLibidZorLicenseServer.ToString() +
                             "\\7.1\\0\\win64]\n@=\"" + file + "\"\n";
    ASSERT_EQ(registry_.Load(platform::Hive::ClassesRoot, text), platform::kRegOk);
  }
  // Writes a descriptor for the given library id and version and returns its path.
  std::string Descriptor(const char* name, platform::Guid id, int major, int minor) {
    return dir_
        .Write(name, platform::TypeLibraryDescriptorText({id, static_cast<std::uint16_t>(major),
                                                          static_cast<std::uint16_t>(minor)}))
        .string();
  }

  test::TempDir dir_;
  platform::MemoryRegistry registry_;
  test::ScopedSystemRegistry scoped_{registry_};
};

TEST_F(ProxySettingsTest, ALibraryCountsWhenItsFileLoadsWithAtLeastThatVersion) {
  const platform::Guid other = *platform::Guid::Parse("00000000-0000-0000-0000-000000000001");
  struct Row {
    const char* name;
    std::string file;
    bool registered;
  };
  // A registered file counts only if it loads, names the same library, and has a version of at
  // least 7.1. So 7.2 and 8.0 count, while 7.0 does not.
  const Row rows[] = {
      {"SameVersion", Descriptor("a.tlb", platform::kLibidZorLicenseServer, 7, 1), true},
      {"HigherMinor", Descriptor("b.tlb", platform::kLibidZorLicenseServer, 7, 2), true},
      {"HigherMajor", Descriptor("c.tlb", platform::kLibidZorLicenseServer, 8, 0), true},
      {"LowerMinor", Descriptor("d.tlb", platform::kLibidZorLicenseServer, 7, 0), false},
      {"OtherLibrary", Descriptor("e.tlb", other, 7, 1), false},
      {"MissingFile", dir_.str() + "/none.tlb", false},
      {"NotADescriptor", dir_.Write("f.tlb", "MZ\x90").string(), false},
  };
  for (const Row& row : rows) {
    Register71(row.file);
    EXPECT_EQ(IsTypeLibraryRegistered(7, 1, true), row.registered) << row.name;
    // With only 7.1 keyed, the set is either 7.1 together with the any-newer flag, or empty.
    EXPECT_EQ(RegisteredTypeLibraries(),
              row.registered ? kTypeLibrary71 | kTypeLibraryAnyNewer : 0u)
        << row.name;
  }
}

TEST_F(ProxySettingsTest, RuntimeSwitchAndRetryCount) {
  struct Row {
    const char* machine;
    bool enabled;
  };
  // Only the exact string "Y" turns the runtime on; different case, a longer word or a dword value
  // do not.
  const Row rows[] = {{"\"EnableDCOM\"=\"Y\"", true},
                      {"\"EnableDCOM\"=\"y\"", false},
                      {"\"EnableDCOM\"=\"YES\"", false},
                      {"\"EnableDCOM\"=dword:00000001", false},
                      {"", false}};
  for (const Row& row : rows) {
    ASSERT_EQ(
        registry_.Load(platform::Hive::LocalMachine,
                       std::string(kHead) + "[Software\\Microsoft\\Ole]\n" + row.machine + "\n"),
        platform::kRegOk);
    // The last row has no value and expects false, so the earlier "Y" must not carry over from a
    // previous load.
    EXPECT_EQ(IsComponentRuntimeEnabled(), row.enabled) << row.machine;
  }
  // 100 when the user hive holds no value yet.
  EXPECT_EQ(ReadProxyBusyRetryCount(), 100);
  ASSERT_EQ(registry_.Load(platform::Hive::CurrentUser,
                           std::string(kHead) + "[Software\\TALVO\\LQAV\\Installation]\n"
                                                "\"MaxWaitServerwhileBusy\"=dword:00000005\n"),
            platform::kRegOk);
  EXPECT_EQ(ReadProxyBusyRetryCount(), 5);
}

}  // namespace
}  // namespace zor
