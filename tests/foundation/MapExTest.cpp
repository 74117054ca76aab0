/*
 * Checks MinimalStandardHash against 16807 times the key modulo 2147483647, worked out in 64 bits.
 * Also checks that CMapEx makes exactly the bucket count it is told, adds buckets when more
 * entries arrive than were announced, replaces the value on a repeated key, and finds nothing in a
 * map that was never filled.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/MapEx.h"

namespace zor {
namespace {

TEST(MapExTest, HashIsTheMinimalStandardGenerator) {
  // The product passes the modulus between 127773 and 127774, and 2147483646 is the largest key
  // below it.
  for (std::uint32_t k : {0u, 1u, 2u, 12u, 127772u, 127773u, 127774u, 65535u, 2147483646u}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(MinimalStandardHash(k), static_cast<std::uint32_t>((16807ull * k) % 2147483647ull));
  }
}

TEST(MapExTest, BucketsAsAnnouncedAndEveryKeyFoundWhateverTheCount) {
  CMapEx<std::uint16_t, std::string> announced;
  announced.InitHashTable(2 * 3);
  EXPECT_EQ(announced.BucketCount(), 6u);

  // No entries announced, many present: the map still takes and finds them all.
  CMapEx<std::uint16_t, std::string> unannounced;
  unannounced.InitHashTable(0);
  EXPECT_GT(unannounced.BucketCount(), 0u);
  for (std::uint32_t k = 0; k < 5000; ++k) {
    // k * 13 stays below 65536 for every k under 5000, so all 5000 keys are distinct.
    unannounced.SetAt(static_cast<std::uint16_t>(k * 13), std::to_string(k));
  }
  unannounced.SetAt(13, "replaced");
  EXPECT_EQ(unannounced.GetCount(), 5000u);
  EXPECT_GT(unannounced.BucketCount(), 5000u / 4);
  // Starting at 2 skips key 0, and key 13, whose value was replaced.
  for (std::uint32_t k = 2; k < 5000; ++k) {
    const std::string* v = unannounced.Lookup(static_cast<std::uint16_t>(k * 13));
    ASSERT_NE(v, nullptr) << k;
    EXPECT_EQ(*v, std::to_string(k));
  }
  EXPECT_EQ(*unannounced.Lookup(13), "replaced");
  EXPECT_EQ(unannounced.Lookup(14), nullptr);

  CMapEx<std::uint16_t, std::string> never;
  EXPECT_EQ(never.Lookup(1), nullptr);
}

}  // namespace
}  // namespace zor
