// Packet item lists: record layout by field mask, reading values, and texts that end early.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "serverdata/ZorListIntepreter.h"

namespace zor {

void PrintTo(const LicenseListItem& i, std::ostream* os) {
  *os << "{system=" << i.isSystem << " flagB=" << i.flagB << " id=" << i.itemId
      << " v01=" << i.value01 << " v02=" << i.value02 << " v04=" << i.value04
      << " v08=" << i.value08 << " v10=" << i.value10 << " v20=" << i.value20
      << " v40=" << i.value40 << " v80=" << i.value80 << '}';
}

namespace {

LicenseListItem Item(bool system, std::uint16_t id, std::vector<std::uint16_t> values = {}) {
  LicenseListItem item;
  item.isSystem = system;
  item.itemId = id;
  std::uint16_t* const fields[] = {&item.value01, &item.value02, &item.value04, &item.value08,
                                   &item.value10, &item.value20, &item.value40, &item.value80};
  for (std::size_t i = 0; i < values.size(); ++i) *fields[i] = values[i];
  return item;
}

TEST(ZorListIntepreterTest, RecordLengthCountsTheLowEightMaskBits) {
  const struct {
    std::uint32_t mask;
    std::uint32_t length;
  } cases[] = {{0, 8}, {0x01, 12}, {0x0F, 24}, {0x7F, 36}, {0xFF, 40}, {0x100, 8}, {0x180, 12}};
  for (const auto& c : cases) {
    EXPECT_EQ(CZorListIntepreter("", c.mask).RecordLength(), c.length) << "mask " << c.mask;
  }
}

struct ReadCase {
  const char* name;
  std::string text;
  std::uint32_t mask;
  std::vector<LicenseListItem> items;  // every record, in order
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class ListReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ListReadTest, ReadsEveryRecordAndStopsAtTheEnd) {
  const ReadCase& c = GetParam();
  const CZorListIntepreter reader(std::string_view(c.text), c.mask);
  std::vector<LicenseListItem> read;
  LicenseListItem item;
  for (std::uint32_t i = 0; reader.GetItem(i, item) && i < 100; ++i) read.push_back(item);
  EXPECT_EQ(read, c.items);
  // After the last record the item comes back cleared.
  EXPECT_EQ(item, LicenseListItem());
}

LicenseListItem FlagB(LicenseListItem item) {
  item.flagB = true;
  return item;
}

INSTANTIATE_TEST_SUITE_P(
    ZorListIntepreter, ListReadTest,
    testing::Values(
        ReadCase{"SystemWithAllFields",
                 "01000005000000030000000100000000000A",
                 0x7F,
                 {Item(true, 5, {0, 3, 0, 1, 0, 0, 10})}},
        ReadCase{"TwoRecordsOfTheReportMask",
                 "0100002A000A0003000200010000000C0004000100000000",
                 0x0F,
                 {Item(true, 42, {10, 3, 2, 1}), Item(false, 12, {4, 1, 0, 0})}},
        ReadCase{"MaskBitsChooseTheValuesInBitOrder",
                 "000000070011002200330044",
                 0x20 | 0x04 | 0x80 | 0x01,
                 {Item(false, 7, {0x11, 0, 0x22, 0, 0, 0x33, 0, 0x44})}},
        ReadCase{"AnyNonZeroByteIsAFlag", "0A07FFFF", 0, {FlagB(Item(true, 0xFFFF))}},
        ReadCase{"LowerCaseDigits", "01000a0b00ff", 0x01, {Item(true, 0x0A0B, {0xFF})}},
        // Hex numbers are read as the C runtime reads them: blanks, sign and "0x" included.
        ReadCase{"RuntimeConversionRules",
                 "01000x1A 01F-001zz12",
                 0x07,
                 {Item(true, 0x1A, {0x1F, 0xFFFF, 0})}},
        ReadCase{"EmptyText", "", 0x7F, {}},
        ReadCase{"TextEndsAtItsNul",
                 std::string("010000050003\0"
                             "0100000600",
                             23),
                 0x01,
                 {Item(true, 5, {3})}},
        // A record cut short: missing values are 0, a value cut in its digits reads what is
        // there, and nothing beyond the text is read.
        ReadCase{"LastRecordCutShort",
                 "01000005000000030000000100000000000A"
                 "01000006000200F",
                 0x7F,
                 {Item(true, 5, {0, 3, 0, 1, 0, 0, 10}), Item(true, 6, {2, 0x0F})}},
        ReadCase{"RecordCutAfterAValue", "0000000700050006", 0x0F, {Item(false, 7, {5, 6})}},
        ReadCase{"RecordCutInsideTheItemNumber", "010000", 0x7F, {Item(true, 0)}},
        ReadCase{"OneCharacterIsARecord", "1", 0x0F, {Item(true, 0)}}));

TEST(ZorListIntepreterTest, NothingBeyondTheTextIsRead) {
  // The buffer goes on with digits after the text's end; the reader must not look at them.
  const std::string buffer = "0100000500030004FFFFFFFF";
  const CZorListIntepreter reader(std::string_view(buffer.data(), 12), 0x0F);
  LicenseListItem item;
  ASSERT_TRUE(reader.GetItem(0, item));
  EXPECT_EQ(item, Item(true, 5, {3, 0, 0, 0}));
  EXPECT_FALSE(reader.GetItem(1, item));
}

TEST(ZorListIntepreterTest, IndexesBeyondTheTextGiveFalse) {
  const CZorListIntepreter reader("01000005", 0);
  LicenseListItem item;
  EXPECT_TRUE(reader.GetItem(0, item));
  EXPECT_FALSE(reader.GetItem(1, item));
  // A huge index must not wrap around to a record inside the text.
  EXPECT_FALSE(reader.GetItem(0xFFFFFFFFu, item));
  EXPECT_FALSE(reader.GetItem(0x20000000u, item));

  const CZorListIntepreter none(static_cast<const char*>(nullptr), 0x7F);
  EXPECT_FALSE(none.GetItem(0, item));
}

}  // namespace
}  // namespace zor
