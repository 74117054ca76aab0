/*
 * Tests reading version entries from a module file. The first bytes pick the reader: an ELF file
 * yields FileVersion from its note section, and a bundle from its "version" entry. Empty or
 * unknown bytes are a format error, an ELF with no note reports the version absent, and open
 * errors return errno values. Each failed read leaves the entries empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ModuleVersionSource.h"
#include "support/BundleImage.h"
#include "support/ElfImage.h"
#include "support/LanguageModules.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

// Matches one entry by both key and value.
MATCHER_P2(IsEntry, key, value, "") {
  return arg.key == key && arg.value == value;
}

TEST(ModuleVersionSourceTest, ChoosesTheReaderByTheFilesFirstBytes) {
  test::TempDir dir;
  ModuleVersionSource source;
  VersionEntries entries;

  // The explicit length 23 keeps the terminating NUL after the 22 characters, where a plain
  // literal would stop before it.
  const std::string note = test::ElfNote("ZOR", 1, std::string("FileVersion=2.9.3.1234\0", 23));
  test::ElfImage elf({{".note.zor.version", SHT_NOTE, note}});
  ASSERT_EQ(source.Read(dir.Write("zormonitor", elf.bytes()).string(), entries), 0);
  EXPECT_THAT(entries, testing::ElementsAre(IsEntry("FileVersion", "2.9.3.1234")));

  test::BundleImage bundle({{"strings.txt", "1\tone\n"}, {"version", "FileVersion=2.9.3.1299\n"}});
  ASSERT_EQ(source.Read(dir.Write("ClientToolsResU.dll", bundle.bytes()).string(), entries), 0);
  EXPECT_THAT(entries, testing::ElementsAre(IsEntry("FileVersion", "2.9.3.1299")));

  struct Case {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"empty", "", kVersionBadFormat},
      {"shorter than a magic", "qre", kVersionBadFormat},
      {"neither kind", "MZ\x90\0 a Windows module", kVersionBadFormat},
      {"bundle magic, then nothing", "qres", kVersionBadFormat},
      {"ELF without a note", test::ElfImage({}).bytes(), kVersionAbsent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stale entry goes in first, so the check proves each failed read clears it.
    entries = {{"stale", "x"}};
    EXPECT_EQ(source.Read(dir.Write("case", c.bytes).string(), entries), c.status);
    EXPECT_TRUE(entries.empty());
  }
  EXPECT_EQ(source.Read((dir.path() / "missing").string(), entries), ENOENT);
  EXPECT_EQ(source.Read(dir.str(), entries), EISDIR);
}

// The language modules carry the version of the program they were built with, as the language
// loader's version rule requires.
TEST(ModuleVersionSourceTest, BuiltModulesCarryTheProgramsVersion) {
  // The test skips when the build has not made both files; the program is looked for two folders
  // above the module.
  const auto module = test::BuiltLanguageModule("en-US");
  const auto program = module.parent_path().parent_path() / "zormonitor";
  if (module.empty() || !std::filesystem::exists(module) || !std::filesystem::exists(program)) {
    GTEST_SKIP() << "program or language module not built: " << program;
  }
  ModuleVersionSource source;
  VersionEntries moduleVersion, programVersion;
  ASSERT_EQ(source.Read(module.string(), moduleVersion), 0);
  ASSERT_EQ(source.Read(program.string(), programVersion), 0);
  ASSERT_NE(FindVersionText(programVersion, "FileVersion"), nullptr);
  ASSERT_NE(FindVersionText(moduleVersion, "FileVersion"), nullptr);
  // Both files are read by the same source, so equal texts mean the module and the program carry
  // one version.
  EXPECT_EQ(*FindVersionText(moduleVersion, "FileVersion"),
            *FindVersionText(programVersion, "FileVersion"));
}

}  // namespace
}  // namespace zor::platform
