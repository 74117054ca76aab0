// The installation's 8-bit code page: every 8-bit conversion follows it, whatever the process
// locale says.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "foundation/CodePage.h"
#include "foundation/String.h"
#include "support/ScopedCodePage.h"

namespace zor {
namespace {

struct CodePageRow {
  const char* name;
  const char16_t* codePage;
  std::string bytes;
  String text;
};

class CodePageRoundTrip : public ::testing::TestWithParam<CodePageRow> {};

// Each row reads as its text and writes back as its bytes.
TEST_P(CodePageRoundTrip, ReadsAndWritesBack) {
  const CodePageRow& row = GetParam();
  // A UTF-8 process locale must change nothing: the servers' code page is not this computer's.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C.UTF-8");
  {
    test::ScopedCodePage page(row.codePage);
    EXPECT_EQ(FromEightBit(row.bytes), row.text);
    std::string written;
    EXPECT_TRUE(ToEightBitExact(row.text, written));
    EXPECT_EQ(written, row.bytes);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CodePageRoundTrip,
    ::testing::Values(
        CodePageRow{"Default", kDefaultCodePage, "M\xFCller \x80 \x9F",
                    u"M\u00fcller \u20ac \u0178"},
        // The five holes of Windows-1252 keep their byte, as the servers' own system reads them.
        CodePageRow{"DefaultHoles", kDefaultCodePage, "\x81\x8D\x8F\x90\x9D",
                    u"\u0081\u008d\u008f\u0090\u009d"},
        CodePageRow{"DefaultByNumber", u"1252", "M\xFCller", u"M\u00fcller"},
        CodePageRow{"Utf8", u"UTF-8", "M\xC3\xBCller \xF0\x9F\x98\x80", u"M\u00fcller \U0001F600"},
        CodePageRow{"Utf8ByNumber", u"65001", "M\xC3\xBCller", u"M\u00fcller"},
        CodePageRow{"Cp850", u"CP850", "M\x81ller", u"M\u00fcller"},
        CodePageRow{"Windows1250", u"windows-1250", "\x8A\xA3\xF8", u"\u0160\u0141\u0159"},
        CodePageRow{"Cp932", u"CP932", "a\x82\xA0z", u"a\u3042z"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CodePageTest, WhatCannotBeConvertedIsMarked) {
  {
    test::ScopedCodePage page(kDefaultCodePage);
    std::string out;
    EXPECT_FALSE(ToEightBitExact(u"\u0141ukasz \U0001F600", out));
    EXPECT_EQ(out, "?ukasz ?");
    EXPECT_EQ(ToEightBit(u"\u0141"), "?");
  }
  {
    test::ScopedCodePage page(u"UTF-8");
    EXPECT_EQ(FromEightBit("M\xFCller"), u"M\uFFFDller");
    std::string out;
    EXPECT_FALSE(ToEightBitExact(String(1, char16_t{0xD800}) + u"a", out));
    EXPECT_EQ(out, "?a");
  }
  {
    test::ScopedCodePage page(u"CP932");
    EXPECT_EQ(FromEightBit("a\x82"), u"a\uFFFD");  // a lead byte the text cuts short
    std::string out;
    EXPECT_FALSE(ToEightBitExact(u"a\u0141b", out));
    EXPECT_EQ(out, "a?b");
  }
}

// A name that gives no usable code page is refused and the code page in use stays.
TEST(CodePageTest, UnknownOrUnusableNamesAreRefused) {
  test::ScopedCodePage page(u"CP850");
  for (const char16_t* name : {u"", u"  ", u"no-such-code-page", u"EBCDIC-US", u"UTF-16", u"UTF-7",
                               u"ISO-2022-JP", u"Windows\u20131252"}) {
    EXPECT_EQ(CodePage::Make(name), nullptr) << ToUtf8(name);
    EXPECT_FALSE(SetEightBitCodePage(name)) << ToUtf8(name);
    EXPECT_EQ(EightBitCodePageName(), u"CP850");
    EXPECT_EQ(FromEightBit("\x81"), u"\u00fc");
  }
}

}  // namespace
}  // namespace zor
