/*
 * Checks that FindVersionText matches whole keys regardless of case and returns the first match.
 * Also checks that an installed VersionSource replaces the system one until null is set again.
 */
#include <gtest/gtest.h>

#include "platform/VersionSource.h"

namespace zor::platform {
namespace {

TEST(VersionSourceTest, FindsTheFirstTextOfAKeyInAnyCase) {
  VersionEntries entries = {{"FileVersion", "1"}, {"fileversion", "2"}, {"Other", "3"}};
  ASSERT_NE(FindVersionText(entries, "FILEVERSION"), nullptr);
  EXPECT_EQ(*FindVersionText(entries, "FILEVERSION"), "1");
  EXPECT_EQ(FindVersionText(entries, "FileVersio"), nullptr);
}

class FixedSource final : public VersionSource {
 public:
  int Read(const std::string&, VersionEntries& out) override {
    out = {{"FileVersion", "9"}};
    return 0;
  }
};

TEST(VersionSourceTest, InstalledSourceReplacesTheSystemOne) {
  FixedSource fixed;
  SetSystemVersionSource(&fixed);
  VersionEntries entries;
  EXPECT_EQ(SystemVersionSource().Read("/nonexistent", entries), 0);
  SetSystemVersionSource(nullptr);
  // The entries were filled by the fixed source before it was removed; the system source then
  // gives ENOENT for the missing path.
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_EQ(SystemVersionSource().Read("/nonexistent", entries), ENOENT);
}

}  // namespace
}  // namespace zor::platform
