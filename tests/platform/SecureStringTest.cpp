/*
 * Checks that SecureString keeps its text through copying, moving, growing and clearing, and that
 * WipeMemory zeroes a buffer. It also checks that text converts to UTF-8 and back, with malformed
 * input in either direction becoming U+FFFD.
 */
#include <gtest/gtest.h>

#include "platform/SecureString.h"

namespace zor::platform {
namespace {

TEST(SecureStringTest, CopiesMovesAndGrowsWithoutLosingTheText) {
  SecureString a(u"secret");
  SecureString b = a;
  EXPECT_EQ(b.View(), u"secret");
  SecureString c = std::move(a);
  EXPECT_EQ(c.View(), u"secret");
  EXPECT_TRUE(a.Empty());  // NOLINT: moved-from is empty by contract
  // Appending 200 characters to the 6 of "secret" gives 206; the prefix check after it shows that
  // growing kept the old text in front.
  for (int i = 0; i < 200; ++i) c.Append(u'x');
  EXPECT_EQ(c.Size(), 206u);
  EXPECT_EQ(c.View().substr(0, 6), u"secret");
  c.Clear();
  EXPECT_TRUE(c.Empty());
  // After Clear the buffer still starts with a terminator, so Data() reads as an empty C string.
  EXPECT_EQ(c.Data()[0], u'\0');
}

TEST(SecureStringTest, WipeMemoryZeroes) {
  char buffer[8] = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd'};
  WipeMemory(buffer, sizeof buffer);
  for (char ch : buffer) EXPECT_EQ(ch, 0);
}

TEST(SecureStringTest, Utf8RoundTrip) {
  struct Row {
    std::u16string text;
    std::string utf8;
  };
  const Row rows[] = {
      {u"abc", "abc"},
      {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(120, u'p'), std::string(120, 'p')},
  };
  for (const Row& row : rows) {
    const SecureBytes bytes = SecureToUtf8(SecureString(row.text));
    // Building a std::string from Data() reads up to the first zero byte, so this also checks that
    // the converted bytes end in one.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.Data())), row.utf8);
    EXPECT_EQ(SecureFromUtf8(row.utf8.data(), row.utf8.size()).View(), row.text);
  }
  // Bytes that are not UTF-8 become replacement characters; an unpaired surrogate too.
  EXPECT_EQ(SecureFromUtf8("a\xFF"
                           "b",
                           3)
                .View(),
            u"a\uFFFDb");
  // Two bytes of a three-byte sequence give a single replacement character, not one per byte.
  EXPECT_EQ(SecureFromUtf8("\xE2\x82", 2).View(), u"\uFFFD");
  // A lone high surrogate has no code point to encode, so it comes out as the three UTF-8 bytes of
  // U+FFFD.
  const SecureBytes lone = SecureToUtf8(SecureString(std::u16string(1, u'\xD800')));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lone.Data())), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zor::platform
