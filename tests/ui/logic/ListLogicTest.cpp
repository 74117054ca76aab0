// Sorting, row texts, the server box's names and the rows of the License page.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ResourceModule.h"
#include "support/LanguageModules.h"
#include "ui/logic/LicenseRows.h"
#include "ui/logic/ListSorting.h"
#include "ui/logic/RowTexts.h"
#include "ui/logic/ServerNameList.h"

namespace zor {
namespace {

// Builds a LicenseItem with packetId fixed at 1; in-use and total default to zero, so sort tests
// only set the fields they compare.
LicenseItem Item(bool system, std::uint16_t id, const char16_t* name, int inUse = 0,
                 int total = 0) {
  LicenseItem item;
  item.isSystem = system;
  item.itemId = id;
  item.packetId = 1;
  item.name = name;
  item.inUse = inUse;
  item.total = total;
  return item;
}

// Starting from column 0: the first click on a new column gives ascending, and each further click
// on the same column flips the order.
TEST(ListLogicTest, HeaderClicksSwitchTheOrder) {
  SortState state;  // column 0, descending
  EXPECT_TRUE(ApplyHeaderClick(state, 2, 5));
  EXPECT_EQ(state.order, SortState::kAscending);
  EXPECT_TRUE(ApplyHeaderClick(state, 2, 5));
  EXPECT_EQ(state.order, SortState::kDescending);
  EXPECT_TRUE(ApplyHeaderClick(state, 2, 5));
  EXPECT_EQ(state.order, SortState::kAscending);
  // One row, or no column: nothing.
  EXPECT_FALSE(ApplyHeaderClick(state, 1, 1));
  EXPECT_FALSE(ApplyHeaderClick(state, -1, 5));
  // Rejected clicks leave the state as it was, so the column is still 2.
  EXPECT_EQ(state.column, 2);
}

// Ascending on column 0 puts the systems (4 "beta", 2 "Zeta") before the modules (1 "alpha", 3
// "Beta"), and names compare without case inside each group.
TEST(ListLogicTest, LicenseColumnZeroPutsSystemsFirst) {
  std::vector<LicenseItem> rows = {Item(false, 1, u"alpha"), Item(true, 2, u"Zeta"),
                                   Item(false, 3, u"Beta"), Item(true, 4, u"beta")};
  SortState ascending{SortState::kAscending, 0};
  std::stable_sort(rows.begin(), rows.end(), [&](const LicenseItem& a, const LicenseItem& b) {
    return CompareLicenseItems(&a, &b, ascending) < 0;
  });
  std::vector<int> ids;
  for (const LicenseItem& row : rows) ids.push_back(row.itemId);
  EXPECT_EQ(ids, (std::vector<int>{4, 2, 1, 3}));
  // In use, then total; descending negates.
  const LicenseItem a = Item(true, 1, u"a", 1, 5), b = Item(true, 2, u"b", 1, 3);
  // Both are in use once, so the totals decide: 5 against 3 gives a positive result.
  EXPECT_GT(CompareLicenseItems(&a, &b, SortState{SortState::kAscending, 3}), 0);
  EXPECT_LT(CompareLicenseItems(&a, &b, SortState{SortState::kDescending, 3}), 0);
  // A null item sorts before any real one.
  EXPECT_LT(CompareLicenseItems(nullptr, &a, SortState{SortState::kAscending, 1}), 0);
}

TEST(ListLogicTest, ConnectionsWithoutLoginTimeComeFirst) {
  _zoruserdata none, early, late;
  early.loginTime = DateTimeValue::FromParts(2024, 3, 1, 8, 0);
  late.loginTime = DateTimeValue::FromParts(2024, 3, 2, 8, 0);
  const SortState byLogin{SortState::kAscending, 3};
  // A connection with no login time sorts before any that has one.
  EXPECT_LT(CompareConnections(&none, &early, byLogin), 0);
  EXPECT_LT(CompareConnections(&early, &late, byLogin), 0);
  _zoruserdata high, low;
  high.connectionId = -1;  // an id above 2^31 as the server counts
  low.connectionId = 5;
  // Column 2 ranks connection id -1 above 5, as the server's unsigned count does.
  EXPECT_GT(CompareConnections(&high, &low, SortState{SortState::kAscending, 2}), 0);
  high.user = u"ANNA";
  low.user = u"anna";
  // User names compare without case, so "ANNA" and "anna" are equal.
  EXPECT_EQ(CompareConnections(&high, &low, SortState{SortState::kAscending, 1}), 0);
}

TEST(ListLogicTest, ClientVersionAndUnitTexts) {
  // The expected texts show the low word as the last part: 0x002D is 45, and 0x0A5F (2655) appears
  // as 2.655.
  EXPECT_EQ(ClientVersionText(0x0206002D), u"2.6.45");
  EXPECT_EQ(ClientVersionText(0x02060A5F), u"2.6.2.655");
  int status = 0;
  // status holds the reason when loading fails and is printed with the failed assertion.
  auto module = platform::ResourceModule::Load(test::BuiltLanguageModule("en-US").string(), status);
  ASSERT_TRUE(module) << status;
  LicenseItem item = Item(true, 9, u"x");
  for (auto [units, text] : {std::pair{0, u"0 day"}, {1, u"1 day"}, {2, u"2 days"}}) {
    item.unitCount = units;
    // Column 5 uses the singular for 0 and 1 units and the plural from 2 on.
    EXPECT_EQ(LicenseColumnText(item, 5, module.get()), text);
  }
  EXPECT_EQ(FillText(u"%1 on %2", u"ben", u"NB-1"), u"ben on NB-1");
  EXPECT_EQ(ConnectionImage(_zoruserdata::kThisMonitor), 3);
}

TEST(ListLogicTest, ServerNamesAreNormalisedAndUnique) {
  EXPECT_EQ(NormaliseServerName(u"\\\\HOST"), u"HOST");
  EXPECT_EQ(NormaliseServerName(u"\\HOST"), u"HOST");
  EXPECT_EQ(NormaliseServerName(u"\\H"), u"\\H");  // two characters keep their backslash
  std::vector<String> entries = {u"ALPHA", u"SERVER", u"server"};
  int index = -1;
  // An entry that equals the normalised name without case gives -1 and sets index to the last such
  // entry; a new name is appended and its index returned.
  EXPECT_EQ(AddUnique(entries, u"\\\\Server", index), -1);
  EXPECT_EQ(index, 2);  // the last equal entry
  EXPECT_EQ(AddUnique(entries, u"\\\\BETA", index), 3);
  EXPECT_EQ(entries.back(), u"BETA");
  // Only the exact match is removed: "A" stays.
  EXPECT_EQ(WithoutEntry({u"A", u"a", u"B"}, u"a"), (std::vector<String>{u"A", u"B"}));
}

// A pooled module shows its pool's minimum total and borrow limit (2 and 1), not its own (5 and
// 3).
TEST(ListLogicTest, PoolItemsShowThePoolsMinimumAndUpdatesKeepTheOrder) {
  CMapLicensePoolData pools;
  CMapLicenseItemData systems, modules;
  LicensePool* pool = pools.FindOrAdd(2);
  pool->minTotal = 2;
  pool->minBorrowLimit = 1;
  LicenseItem* pooled = modules.FindOrAdd(2, 5);
  *pooled = Item(false, 5, u"Pipe", 1, 5);
  pooled->packetId = 2;
  pooled->isPool = true;
  pooled->borrowLimit = 3;
  *systems.FindOrAdd(1, 1) = Item(true, 1, u"Design", 0, 8);
  std::vector<LicenseItem> rows = BuildLicenseRows(pools, systems, modules);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].isSystem);
  EXPECT_EQ(rows[1].total, 2);
  EXPECT_EQ(rows[1].borrowLimit, 1);
  EXPECT_EQ(LicenseRowImage(rows[1]), 5);
  EXPECT_EQ(LicenseRowImage(rows[0]), 2);

  // Reversing first shows that an update matches rows by key, not by position, and keeps the shown
  // order.
  std::reverse(rows.begin(), rows.end());
  std::vector<LicenseItem> fresh = BuildLicenseRows(pools, systems, modules);
  fresh[0].inUse = 7;
  UpdateLicenseRows(rows, fresh);
  EXPECT_EQ(rows[1].name, u"Design");
  EXPECT_EQ(rows[1].inUse, 7);
  // After the reverse the pooled row sits at index 0; the same key with its middle field set to
  // true finds nothing.
  ASSERT_TRUE(FindLicenseRow(rows, LicenseRowKey{2, false, 5}).has_value());
  EXPECT_EQ(*FindLicenseRow(rows, LicenseRowKey{2, false, 5}), 0u);
  EXPECT_FALSE(FindLicenseRow(rows, LicenseRowKey{2, true, 5}).has_value());
}

}  // namespace
}  // namespace zor
