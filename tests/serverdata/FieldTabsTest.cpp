// The TAB finder reads sixteen and sixty-four units at a time: every place a TAB can have
// relative to those blocks, and every count asked for, against a plain walk.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "serverdata/FieldTabs.h"

namespace zor {
namespace {

template <typename Text>
std::vector<std::size_t> Walk(const Text& line, int count) {
  std::vector<std::size_t> tabs;
  for (std::size_t i = 0; i < line.size() && static_cast<int>(tabs.size()) < count; ++i) {
    if (line[i] == '\t') tabs.push_back(i);
  }
  return tabs;
}

TEST(FieldTabs, FindsTheFirstTabsWhereverTheyLie) {
  std::mt19937 random(3);
  for (int length = 0; length <= 200; ++length) {
    for (int round = 0; round < 20; ++round) {
      // Lines of long fields and of runs of TABs alike.
      const int spread = 1 + static_cast<int>(random() % 20);
      std::u16string wide;
      std::string narrow;
      for (int i = 0; i < length; ++i) {
        const bool tab = random() % static_cast<unsigned>(spread) == 0;
        wide.push_back(tab ? u'\t' : u'a');
        narrow.push_back(tab ? '\t' : 'a');
      }
      for (const int count : {1, 6, 9, 15, 40}) {
        SCOPED_TRACE(testing::Message() << "length " << length << " count " << count);
        std::vector<std::size_t> tabs(static_cast<std::size_t>(count), 99999);
        const int found = FindTabs(StringView(wide), tabs.data(), count);
        tabs.resize(static_cast<std::size_t>(found));
        EXPECT_EQ(tabs, Walk(wide, count));
        std::vector<std::size_t> bytes(static_cast<std::size_t>(count), 99999);
        const int foundBytes = FindTabs(std::string_view(narrow), bytes.data(), count);
        bytes.resize(static_cast<std::size_t>(foundBytes));
        EXPECT_EQ(bytes, Walk(narrow, count));
      }
    }
  }
}

}  // namespace
}  // namespace zor
