/*
 * Tests how version key/value text is read from a resource bundle. ParseVersionText splits lines
 * into entries. BundleVersionSource::Read finds the "version" file in a bundle image written to a
 * temporary directory. Each failure must leave the entries empty and return its own status.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/BundleVersionSource.h"
#include "platform/ResourceBundle.h"
#include "support/BundleImage.h"
#include "support/TempDir.h"

namespace zor::platform {
namespace {

// Builds a bundle image from file specs and returns its raw bytes for writing to disk.
std::string Bundle(const std::vector<test::BundleFileSpec>& files) {
  return test::BundleImage(files).bytes();
}

// Matches one VersionEntry by both its key and its value.
MATCHER_P2(IsEntry, key, value, "") {
  return arg.key == key && arg.value == value;
}

TEST(BundleVersionSourceTest, ParsesKeyValueLines) {
  VersionEntries entries;
  // A trailing CR is dropped, so the value is "2.9.3.1234". Blank lines, lines with an empty key
  // and lines without '=' are skipped. The split happens at the first '=', so the value "a=b" is
  // kept whole. A final line without a newline still counts.
  ParseVersionText(
      "FileVersion=2.9.3.1234\r\n"
      "\n"
      "FileDescription=a=b\n"
      "=no key\n"
      "no equals sign\n"
      "Last=",
      entries);
  EXPECT_THAT(entries,
              testing::ElementsAre(IsEntry("FileVersion", "2.9.3.1234"),
                                   IsEntry("FileDescription", "a=b"), IsEntry("Last", "")));
}

TEST(BundleVersionSourceTest, ReadsTheVersionEntryOfABundleFile) {
  test::TempDir dir;
  BundleVersionSource source;
  // The stale entry shows that Read replaces the entries rather than appending to them.
  VersionEntries entries = {{"stale", "x"}};

  const auto good = dir.Write("good.dll", test::BundleImage({{"strings.txt", "1\tone\n"},
                                                             {"version", "FileVersion=1.2.3.4\n"}})
                                              .bytes());
  ASSERT_EQ(source.Read(good.string(), entries), 0);
  EXPECT_THAT(entries, testing::ElementsAre(IsEntry("FileVersion", "1.2.3.4")));

  struct Case {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"no version entry", Bundle({{"strings.txt", "1\tone\n"}}), kVersionAbsent},
      {"version is a directory", Bundle({{"version/x", "FileVersion=1\n"}}), kVersionAbsent},
      {"compressed version", Bundle({{"version", "FileVersion=1\n", 0x01}}), kVersionBadFormat},
      {"not a bundle",
       "\x7f"
       "ELF but short",
       kVersionBadFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Re-seeded every round, so the emptiness check proves that each failure clears its output.
    entries = {{"stale", "x"}};
    EXPECT_EQ(source.Read(dir.Write("case.dll", c.bytes).string(), entries), c.status);
    EXPECT_TRUE(entries.empty());
  }
  // A missing file reports the errno value ENOENT, not one of the kVersion codes.
  EXPECT_EQ(source.Read((dir.path() / "missing.dll").string(), entries), ENOENT);
}

}  // namespace
}  // namespace zor::platform
