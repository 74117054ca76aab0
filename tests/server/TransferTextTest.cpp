/*
 * Checks how TransferText turns a UTF-16 text into bytes for the server. MakeEightBit writes the
 * text in the server's code page. When a character cannot be coded there, it fails, or with
 * fallback switches the whole text to the hex form and sets IsHex. MakeHex writes four hex digits
 * per unit, low byte first, and FromHex reads that form back.
 */
#include <gtest/gtest.h>

#include "server/TransferText.h"
#include "support/ScopedCodePage.h"

namespace zor {
namespace {

TEST(TransferTextTest, EightBitFormFallsBackToHexWhenACharacterHasNone) {
  // fallback is passed to MakeEightBit, ok is its expected return, and bytes and hex are the
  // expected Bytes and IsHex afterwards.
  struct Row {
    const char* name;
    String text;
    bool fallback;
    bool ok;
    std::string bytes;
    bool hex;
  };
  // A failed MakeEightBit leaves Bytes empty; the hex fallback codes every unit, so u"a\xD800"
  // gives 0061 as 6100 and D800 as 00D8.
  const Row rows[] = {
      {"Plain", u"EU\\user1", true, true, "EU\\user1", false},
      {"LoneSurrogateTakesHex", u"a\xD800", true, true, "610000D8", true},
      {"LoneSurrogateWithoutFallback", u"a\xD800", false, false, "", false},
      {"Empty", u"", true, true, "", false},
      // 8-bit texts go in the server's code page: Windows-1252 unless the installation says else.
      {"CodePage", u"M\u00fcller \u20ac", true, true, "M\xFCller \x80", false},
      {"NotInTheCodePageTakesHex", u"\u0141", true, true, "4101", true},
      {"NotInTheCodePageWithoutFallback", u"\u0141", false, false, "", false},
  };
  for (const Row& row : rows) {
    TransferText t(row.text);
    EXPECT_EQ(t.MakeEightBit(row.fallback), row.ok) << row.name;
    EXPECT_EQ(t.Bytes(), row.bytes) << row.name;
    EXPECT_EQ(t.IsHex(), row.hex) << row.name;
  }
}

TEST(TransferTextTest, EightBitFormFollowsTheChosenCodePage) {
  // The code page stays switched for this scope only; in UTF-8 the L with stroke can be coded, so
  // no hex fallback is needed.
  test::ScopedCodePage utf8(u"UTF-8");
  TransferText t(u"M\u00fcller \u0141");
  EXPECT_TRUE(t.MakeEightBit(false));
  EXPECT_EQ(t.Bytes(), "M\xC3\xBCller \xC5\x81");
}

TEST(TransferTextTest, HexFormIsLowByteFirstAndReadsBack) {
  // A is 0041 and the euro sign 20AC, each written low byte first.
  TransferText t(u"A\u20AC");
  t.MakeHex();
  EXPECT_EQ(t.Bytes(), "4100AC20");
  EXPECT_EQ(TransferText::FromHex("4100AC20"), u"A\u20AC");
  // An incomplete group ends the text; a 0 adds nothing.
  EXPECT_EQ(TransferText::FromHex("41000000420"), u"A");
}

TEST(TransferTextTest, BufferGrowsInBlocksWithRoomForTwoMore) {
  // 300 units at four hex digits each make 1200 bytes; only a lower bound on capacity is checked.
  TransferText t(String(300, u'x'));
  t.MakeHex();  // 1200 bytes
  EXPECT_GE(t.Capacity(), 1282u);
  EXPECT_EQ(t.Bytes().size(), 1200u);
}

}  // namespace
}  // namespace zor
