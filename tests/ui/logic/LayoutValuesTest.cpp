// The remembered layout values: their forms, what damaged values give, and their key.
#include <gtest/gtest.h>

#include "app/LayoutSettings.h"
#include "app/ReportDialogSettings.h"
#include "platform/MemoryRegistry.h"
#include "server/QrvGuardRegistry.h"
#include "support/ScopedSystemRegistry.h"

namespace zor {
namespace {

TEST(LayoutValuesTest, KeyPerScreenSize) {
  // The key path holds the screen size and the dialog name and ends with a backslash. As a result,
  // each screen size keeps its own layout.
  EXPECT_EQ(LayoutKeyPath(1920, 1080, u"ZorMonitor"),
            u"Software\\TALVO\\ZorTools\\Layout\\Screen1920x1080\\ZorMonitor\\");
  // The in-memory registry is installed as the system registry while `scoped` lives, so the stores
  // write to memory only.
  platform::MemoryRegistry registry;
  test::ScopedSystemRegistry scoped(registry);
  LayoutStore big(1920, 1080, u"ZorMonitor");
  ASSERT_EQ(big.Write(settings::kLayoutPosition, u"10,20"), 0);
  ASSERT_EQ(big.Write(settings::kLayoutPlacement, 2), 0);
  EXPECT_EQ(LayoutStore(1920, 1080, u"ZorMonitor").Read(settings::kLayoutPosition), u"10,20");
  EXPECT_EQ(LayoutStore(1920, 1080, u"ZorMonitor").Read(settings::kLayoutPlacement), 2);
  // Another screen size starts without a stored layout.
  EXPECT_TRUE(LayoutStore(1280, 1024, u"ZorMonitor").Read(settings::kLayoutPosition).empty());
  EXPECT_EQ(LayoutStore(1280, 1024, u"ZorMonitor").Read(settings::kLayoutPlacement), 0);
}

// Layouts and report settings stored by earlier versions, under their keys and names, are read.
TEST(LayoutValuesTest, StoredNamesAreReadUnderTheirKeys) {
  platform::MemoryRegistry registry;
  test::ScopedSystemRegistry scoped(registry);
  // Writes values under the short older names below the tools key. Each string value holds its own
  // name, so every read can be matched to the name it came from.
  CQrvGuardRegistry reg;
  reg.SelectToolsKey();
  ASSERT_EQ(reg.CreateKey(u"Layout\\Screen800x600\\ZorMonitor"), 0);
  const std::pair<const char16_t*, const StringSetting*> layout[] = {
      {u"XY", &settings::kLayoutPosition},
      {u"WH", &settings::kLayoutSize},
      {u"ListLicenseW", &settings::kLicenseListWidths},
      {u"ListLicenseSort", &settings::kLicenseListSort},
      {u"ListLicenseH", &settings::kLicenseListHeights},
      {u"ListUserW", &settings::kUserListWidths},
      {u"ListUserSort", &settings::kUserListSort},
      {u"ListUserH", &settings::kUserListHeights}};
  for (const auto& [name, setting] : layout) ASSERT_EQ(reg.WriteString(name, name), 0);
  ASSERT_EQ(reg.WriteDword(u"WP", 2), 0);
  reg.CloseKey();
  // The read goes through LayoutNames::kMainDialog and the 800x600 size, so it must resolve to the
  // key created above.
  const LayoutStore store(800, 600, LayoutNames::kMainDialog);
  for (const auto& [name, setting] : layout) EXPECT_EQ(store.Read(*setting), name);
  // The DWORD 2 stored under WP reads as the maximised placement.
  EXPECT_EQ(store.Read(settings::kLayoutPlacement), settings::kLayoutMaximised);

  reg.SelectMonitorKey();
  ASSERT_EQ(reg.CreateKey(u"Reporting"), 0);
  reg.WriteString(u"XmlFile", u"/r/def.xml");
  reg.WriteDword(u"TimeZone", 1);
  // In the stored report settings, TimeZone 1 reads as local time, not UTC, and Time 1 reads as
  // last mode.
  reg.WriteDword(u"Time", 1);
  reg.WriteString(u"Last", u"12;1");
  reg.WriteString(u"From", u"01.02.2026 03:04:05");
  reg.WriteString(u"To", u"02.02.2026 03:04:05");
  reg.WriteDword(u"ReadDirect", 1);
  reg.WriteString(u"ZorPath", u"/logs");
  reg.CloseKey();
  const ReportDialogSettings read = LoadReportDialogSettings();
  EXPECT_TRUE(read.keyFound);
  EXPECT_EQ(read.xmlFile, u"/r/def.xml");
  EXPECT_FALSE(read.utc);
  EXPECT_TRUE(read.lastMode);
  EXPECT_EQ(read.last, u"12;1");
  EXPECT_EQ(read.from, u"01.02.2026 03:04:05");
  EXPECT_EQ(read.to, u"02.02.2026 03:04:05");
  EXPECT_TRUE(read.readDirect);
  EXPECT_EQ(read.zorPath, u"/logs");
}

// Both parsers need two integers. A position accepts 0,0, but a size does not. Both reject
// negative values, text, a single number and 99999999999. The failure messages print only the
// text's length.
TEST(LayoutValuesTest, PositionsAndSizes) {
  struct Case {
    const char16_t* text;
    bool position;
    bool size;
  } cases[] = {{u"10,20", true, true}, {u"0,0", true, false},           {u"-1,50", false, false},
               {u"abc", false, false}, {u"10", false, false},           {u"10,x", false, false},
               {u"", false, false},    {u"5,99999999999", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParsePosition(c.text).has_value(), c.position) << String(c.text).size();
    EXPECT_EQ(ParseSize(c.text).has_value(), c.size) << String(c.text).size();
  }
  EXPECT_EQ(*ParsePosition(u"10,20"), (std::array<std::int32_t, 2>{10, 20}));
  EXPECT_EQ(FormatPair(-3, 7), u"-3,7");
}

TEST(LayoutValuesTest, WidthsFillWhatTheyHaveAndKeepDefaults) {
  std::vector<std::int32_t> widths(3, 60);
  // An empty entry leaves that column's default of 60 in place.
  ParseWidths(u"120,,80", widths);
  EXPECT_EQ(widths, (std::vector<std::int32_t>{120, 60, 80}));
  widths.assign(3, 60);
  // Damaged, too small, too large and beyond the array: each column keeps its default.
  ParseWidths(u"x,-5,99999,7,8", widths);
  EXPECT_EQ(widths, (std::vector<std::int32_t>{60, 60, 60}));
  widths.assign(3, 60);
  // 7 lies just below the accepted range and 4001 just above it. 8 is accepted as the lowest
  // width, equal to LayoutNames::kMinColumnWidth.
  ParseWidths(u"7,4001,8", widths);  // just outside, just inside
  EXPECT_EQ(widths, (std::vector<std::int32_t>{60, 60, LayoutNames::kMinColumnWidth}));
  EXPECT_EQ(FormatWidths({120, 60, 80}), u"120,60,80");
}

TEST(LayoutValuesTest, SortState) {
  struct Case {
    const char16_t* text;
    std::int32_t column;
    std::int32_t order;
  } cases[] = {{u"3;1", 3, 1}, {u"2;2", 2, 2}, {u"7;1", 0, 2}, {u"3;", 0, 2},
               {u"x;1", 0, 2}, {u"", 0, 2},    {u"4;9", 4, 2}};
  // The text has the form "column;order", read with 5 columns. A column of 5 or more, a missing
  // order or a non-number resets both to column 0 and order 2. An unknown order of 9 resets only
  // the order to 2 and keeps column 4.
  for (const Case& c : cases) {
    const SortState state = ParseSortState(c.text, 5, 0);
    EXPECT_EQ(state.column, c.column) << String(c.text).size();
    EXPECT_EQ(state.order, c.order) << String(c.text).size();
  }
  EXPECT_EQ(FormatSortState(SortState{1, 4}), u"4;1");
}

// Exactly three heights are read. Missing or unreadable entries become 0, and any readable entries
// keep their position.
TEST(LayoutValuesTest, Heights) {
  EXPECT_EQ(ParseHeights(u"200,212,118"), (std::array<std::int32_t, 3>{200, 212, 118}));
  EXPECT_EQ(ParseHeights(u"200"), (std::array<std::int32_t, 3>{200, 0, 0}));
  EXPECT_EQ(ParseHeights(u"x,5,y"), (std::array<std::int32_t, 3>{0, 5, 0}));
  EXPECT_EQ(FormatHeights({1, 2, 3}), u"1,2,3");
}

}  // namespace
}  // namespace zor
