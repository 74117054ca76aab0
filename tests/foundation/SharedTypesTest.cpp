// Text conversions, C runtime numbers, formatting and hex-coded UTF-16.
#include <gtest/gtest.h>

#include <clocale>

#include "foundation/CrtNumber.h"
#include "foundation/Format.h"
#include "foundation/HexText.h"
#include "foundation/String.h"

namespace zor {
namespace {

TEST(StringTest, Utf8RoundTripsEveryPlane) {
  // The text covers the one-, two- and three-byte UTF-8 forms and U+1F600, which needs a UTF-16
  // surrogate pair and four UTF-8 bytes.
  const String text = u"a\u00e4\u20ac\U0001F600z";
  EXPECT_EQ(ToUtf8(text), "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(FromWide(ToWide(text)), text);
}

TEST(StringTest, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* bytes;
    String expected;
  } cases[] = {
      {"\xC3", u"\uFFFD"},                  // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"a\xFF" "b", u"a\uFFFDb"},
  };
  // Each byte that cannot start or continue a valid sequence becomes its own U+FFFD. So an
  // overlong pair gives two of them, and an encoded surrogate gives three.
  for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.bytes), c.expected) << c.bytes;
}

TEST(StringTest, LocaleConversionFollowsLcCtype) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  // The name that setlocale returns may be overwritten by the next call, so it is copied before
  // LC_CTYPE is changed and then restored at the end.
  std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  // Under a UTF-8 locale the local multibyte text is UTF-8, so ü maps to the bytes C3 BC and back.
  EXPECT_EQ(FromLocal("M\xC3\xBCller"), u"M\u00fcller");
  EXPECT_EQ(ToLocal(u"M\u00fcller"), "M\xC3\xBCller");
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(StringTest, CaseInsensitiveComparison) {
  EXPECT_TRUE(EqualsNoCase(u"RefreshTime", u"REFRESHTIME"));
  EXPECT_FALSE(EqualsNoCase(u"Server", u"Server1"));
  EXPECT_LT(CompareNoCase(u"abc", u"ABD"), 0);
}

TEST(CrtNumberTest, DecimalConversionAsTheRuntime) {
  struct Case {
    const char16_t* text;
    std::int32_t value;
  } cases[] = {
      {u"1031", 1031},        {u"  42abc", 42},        {u"-17", -17},         {u"+5", 5},
      {u"abc", 0},            {u"", 0},                {u"99999999999", 2147483647},
      {u"-99999999999", -2147483647 - 1},              {u"\t\n 7", 7},        {u"- 5", 0},
  };
  // StrToLong saturates at the 32-bit limits, skips leading white space and stops at the first
  // non-digit. A sign followed by a space counts as no number and gives 0.
  for (const auto& c : cases) EXPECT_EQ(StrToLong(StringView(c.text)), c.value) << ToUtf8(c.text);
}

TEST(CrtNumberTest, UnsignedAndHexadecimal) {
  // StrToULong accepts a 0x prefix in base 16, wraps a negative value as strtoul does, and
  // saturates at 0xFFFFFFFF. The optional end gets the index of the first character left unread.
  EXPECT_EQ(StrToULong(std::string_view("00FF"), 16), 255u);
  EXPECT_EQ(StrToULong(std::string_view("0x1A"), 16), 26u);
  EXPECT_EQ(StrToULong(std::string_view("-1"), 10), 0xFFFFFFFFu);
  EXPECT_EQ(StrToULong(std::string_view("123456789ABC"), 16), 0xFFFFFFFFu);
  std::size_t end = 0;
  EXPECT_EQ(StrToULong(std::string_view("12G"), 16, &end), 0x12u);
  EXPECT_EQ(end, 2u);
}

TEST(FormatTest, FormatsAsPrintf) {
  const String name = u"srv1";
  struct Case {
    String got;
    String expected;
  } cases[] = {
      {Format(u"%s [%s]", name, u"x"), u"srv1 [x]"},
      {Format(u"QAV %02d.%02d", 14, 5), u"QAV 14.05"},
      {Format(u"%0*X", 4, 255u), u"00FF"},
      {Format(u"%0*X", 4, 0x12345u), u"12345"},
      {Format(u"%08lX", 0x800706BAu), u"800706BA"},
      {Format(u"%08lX", -2147023174), u"800706BA"},
      {Format(u"%d.%d.%d", 2, 9, 3), u"2.9.3"},
      {Format(u"<System %d>", 12), u"<System 12>"},
      {Format(u"%-5s|%5s|", u"ab", u"cd"), u"ab   |   cd|"},
      {Format(u"%.2s", u"abcdef"), u"ab"},
      {Format(u"%u%%", 50u), u"50%"},
      {Format(u"%c%c", u'o', 'k'), u"ok"},
      {Format(u"%.1f", 2.25), u"2.2"},
      {Format(u"%s%d", u"only"), u"only0"},
      {Format(u"%I64d", static_cast<long long>(1) << 40), u"1099511627776"},
      {Format(u"%d", 4294967295u), u"-1"},
      {Format(u"trailing %"), u"trailing %"},
  };
  // The cases mostly follow printf. * takes the width from an argument, and a value wider than the
  // width keeps all its digits. A negative int under %08lX prints its 32-bit pattern, the exact
  // tie 2.25 rounds to 2.2, and %I64d reads 64 bits. An unsigned 4294967295 under %d prints -1, a
  // missing argument prints as 0, and a lone trailing % stays as it is.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << ToUtf8(c.expected);
}

TEST(HexTextTest, LowByteFirstAndStopsAtIncompleteGroup) {
  // Each UTF-16 unit becomes four hex digits, low byte first: A is 0041, written 4100, and the
  // euro sign 20AC is written AC20.
  EXPECT_EQ(EncodeHexUtf16(u"A\u20ac"), "4100AC20");
  EXPECT_EQ(DecodeHexUtf16("4100AC20"), u"A\u20ac");
  EXPECT_EQ(DecodeHexUtf16("410042"), u"A");
  // From the expected values, a non-hex digit counts as 0, so ZZ00 is a zero unit and 4Z00 is
  // 0x40, '@'. Zero units are dropped, as 0000 is in the next case, and a trailing group of fewer
  // than four digits is ignored. Lowercase digits decode too.
  EXPECT_EQ(DecodeHexUtf16("4100ZZ00" "4Z00"), u"A@");
  EXPECT_EQ(DecodeHexUtf16("0000410000"), u"A");
  EXPECT_EQ(DecodeHexUtf16("4100ac20"), u"A\u20ac");
}

}  // namespace
}  // namespace zor
