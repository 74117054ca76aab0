/*
 * Checks CHexString, a list of unsigned numbers kept as one hex text in which each entry takes the
 * number of digits given to the constructor. Append writes an entry, and Count and Get read whole
 * entries back out of the text. SetText and the From... conversions replace the text. The tests
 * cover growth, text cut at an embedded zero, copies and moves, the older list layouts, and
 * Reserve.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/HexString.h"

namespace zor {
namespace {

TEST(HexStringTest, AppendAndGet) {
  // With width 4, the values 1, 255 and 4096 are written as 0001, 00FF and 1000, uppercase and
  // zero-padded.
  CHexString list(4);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Get(0), 0u) << "no buffer";
  list.Append(1);
  list.Append(255);
  list.Append(4096);
  EXPECT_EQ(list.Text(), "000100FF1000");
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Get(1), 255u);
  EXPECT_EQ(list.Get(3), 0u) << "past Count";

  CHexString wide(8);
  wide.Append(0x12AB);
  EXPECT_EQ(wide.Text(), "000012AB");
  wide.Append(0xFFFFFFFF);
  EXPECT_EQ(wide.Get(1), 0xFFFFFFFFu);

  CHexString narrow(4);
  narrow.Append(0x12345);
  EXPECT_EQ(narrow.Text(), "12345") << "a wider value keeps all its digits";
}

TEST(HexStringTest, GrowthKeepsEntries) {
  CHexString list(4);
  // 300 entries make 1200 digits, and each one is read back to show that growing the buffer keeps
  // the earlier entries.
  for (std::uint32_t i = 0; i < 300; ++i) list.Append(i * 7);
  ASSERT_EQ(list.Count(), 300u);
  for (std::uint32_t i = 0; i < 300; ++i) ASSERT_EQ(list.Get(i), i * 7) << i;
}

TEST(HexStringTest, OnlyWholeEntriesCount) {
  CHexString list(4);
  // Eleven digits hold two whole entries of four, and the three digits left over do not count as
  // an entry.
  list.SetText("00010002000");
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Get(1), 2u);
}

TEST(HexStringTest, AnAnswerTextEndsAtItsFirstZero) {
  CHexString list(4);
  // The view is 13 bytes long with a zero as its ninth byte, so only the eight digits before it
  // are taken.
  list.SetText(
      std::string_view("00010002\0"
                       "0003",
                       13));
  EXPECT_EQ(list.Text(), "00010002");
  EXPECT_EQ(list.Count(), 2u);
  list.Append(3);
  EXPECT_EQ(list.Text(), "000100020003");

  list.SetText(std::string_view());  // an empty answer has no bytes behind it
  EXPECT_EQ(list.Count(), 0u);
  list.Append(5);
  EXPECT_EQ(list.Text(), "0005");

  // Copy and move carry the entries: the copy extends 0005 with 0006, and the list it is moved
  // into counts both.
  CHexString copy(list);
  copy.Append(6);
  EXPECT_EQ(copy.Text(), "00050006");
  CHexString moved(std::move(copy));
  EXPECT_EQ(moved.Count(), 2u);
}

struct ConversionCase {
  const char* name;
  void (CHexString::*convert)(std::string_view);
  std::string input;
  std::string expected;
};

TEST(HexStringTest, OlderListForms) {
  // As the expected texts show, the flag forms take six digits per entry, a two-digit flag and
  // then a four-digit number. So 01000A000014 is flag 1 with 0x000A, then flag 0 with 0x0014.
  // Pairs write the number and then the flag, while flag entries keep only the number. Number
  // entries take four digits and gain a zero entry after each. A trailing partial entry is
  // dropped, and ' 1A-' is read like strtoul, skipping the space and stopping at '-'.
  const ConversionCase cases[] = {
      {"flag number pairs", &CHexString::FromFlagNumberPairs, "01000A000014", "000A000100140000"},
      {"number entries", &CHexString::FromNumberEntries, "000A0014", "000A000000140000"},
      {"flag number entries", &CHexString::FromFlagNumberEntries, "01000A000014", "000A0014"},
      {"partial entry ignored", &CHexString::FromFlagNumberEntries, "01000A0000", "000A"},
      {"short text", &CHexString::FromNumberEntries, "000", ""},
      {"entries read as the C runtime reads them", &CHexString::FromNumberEntries, "00ab 1A-",
       "00AB0000001A0000"},
  };
  for (const auto& c : cases) {
    CHexString list(4);
    (list.*c.convert)(c.input);
    EXPECT_EQ(list.Text(), c.expected) << c.name;

    // A list in use is replaced, also when the conversion needs a larger buffer.
    CHexString used(4);
    used.Append(0xAAAA);
    (used.*c.convert)(c.input);
    EXPECT_EQ(used.Text(), c.expected) << c.name << " (reused)";
  }

  std::string many;
  for (int i = 0; i < 100; ++i) many += "0007";
  CHexString used(4);
  used.Append(0xAAAA);
  // Each of the 100 input entries yields two, so 200 entries replace the one that was appended
  // before.
  used.FromNumberEntries(many);
  EXPECT_EQ(used.Count(), 200u);
  EXPECT_EQ(used.Get(0), 7u);
}

TEST(HexStringTest, ReserveClearsOnlyWhenLargeEnough) {
  CHexString list(4);
  list.Append(1);
  list.Append(2);
  // A request of 1000 outgrows the buffer, so the content is kept; a request of 10 already fits,
  // so the text is emptied.
  ASSERT_NE(list.Reserve(1000, true), nullptr);
  EXPECT_EQ(list.Text(), "00010002") << "a grown buffer keeps its content";
  ASSERT_NE(list.Reserve(10, true), nullptr);
  EXPECT_EQ(list.Text(), "") << "a large enough buffer is emptied";
}

}  // namespace
}  // namespace zor
