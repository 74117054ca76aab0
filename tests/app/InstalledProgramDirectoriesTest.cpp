/*
 * Checks how InstalledProgramDirectories derives folders from a program's path. SetUp lays out a
 * temporary tree with three programs: an installed one under usr/bin with data under
 * usr/share/zor-monitor, and a build copy under build/bin with no data beside it. The fixture
 * routes the system registry to an in-memory store for each test, so a value loaded there can
 * override the folder the path would give.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/InstalledProgramDirectories.h"
#include "foundation/FileName.h"
#include "platform/MemoryRegistry.h"
#include "support/ScopedSystemRegistry.h"
#include "support/TempDir.h"

namespace zor {
namespace {

class InstalledProgramDirectoriesTest : public ::testing::Test {
 protected:
  // An installed tree: <root>/bin/zorreport and its data in <root>/share/zor-monitor/.
  void SetUp() override {
    // The files stay empty because the tests only need these paths to exist in the tree.
    root_.Write("usr/bin/zorreport", "");
    root_.Write("usr/share/zor-monitor/en-US/ClientToolsResU.dll", "");
    root_.Write("build/bin/zorreport", "");
  }
  String Program(const std::string& relative) const { return FromUtf8(root_.str() + relative); }

  test::TempDir root_;
  platform::MemoryRegistry registry_;
  // Declared after registry_, so the scope is built after the registry it refers to and is
  // destroyed before it.
  test::ScopedSystemRegistry registryScope_{registry_};
};

TEST_F(InstalledProgramDirectoriesTest, AnInstalledProgramIsItsOwnProgramFolder) {
  const InstalledProgramDirectories directories(Program("/usr/bin/zorreport"));
  EXPECT_EQ(directories.Resolve(CFileName::kOvkProgramRoot),
            FromUtf8(root_.str() + "/usr/share/zor-monitor/"));
  // Only the program folder: the data roots stay the installation's to name.
  EXPECT_EQ(directories.Resolve(CFileName::kOvkDataRoot), u"");
  EXPECT_EQ(directories.Resolve(CFileName::kZorProgramRoot), u"");
}

TEST_F(InstalledProgramDirectoriesTest, ABuildHasNoDataFolder) {
  const InstalledProgramDirectories build(Program("/build/bin/zorreport"));
  // build/bin has no share/zor-monitor beside it, so no program root is derived; a bare name with
  // no folder yields none either.
  EXPECT_EQ(build.Resolve(CFileName::kOvkProgramRoot), u"");
  const InstalledProgramDirectories nowhere(u"zorreport");
  EXPECT_EQ(nowhere.Resolve(CFileName::kOvkProgramRoot), u"");
}

TEST_F(InstalledProgramDirectoriesTest, TheFolderTheSettingsNameComesFirst) {
  // The registry's ProgramRoot is preferred over the folder that the installed path would give.
  ASSERT_EQ(registry_.Load(platform::Hive::LocalMachine,
                           "Windows Registry Editor Version 5.00\n"
                           "[Software\\TALVO\\OVK\\InstallInfo\\Directories]\n"
                           "\"ProgramRoot\"=\"/opt/ovk\"\n"),
            platform::kRegOk);
  const InstalledProgramDirectories installed(Program("/usr/bin/zorreport"));
  EXPECT_EQ(installed.Resolve(CFileName::kOvkProgramRoot), u"/opt/ovk");
}

}  // namespace
}  // namespace zor
