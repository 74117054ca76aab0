// The anchoring arithmetic of dialogs and tab pages.
#include <gtest/gtest.h>

#include <map>

#include "ui/logic/ControlLayout.h"

namespace zor {
namespace {

using R = _dlgcontrolinfo;

// Builds one layout rule from the control id, its captured rectangle, its share of a change and
// its anchor flags. All other members of the rule keep their defaults.
_dlgcontrolinfo Rule(int id, ControlRect captured, std::uint8_t share, std::uint8_t anchor) {
  _dlgcontrolinfo rule;
  rule.controlId = id;
  rule.captured = captured;
  rule.share = share;
  rule.anchor = anchor;
  return rule;
}

// Runs ArrangeControls and keys the placements by control id. The lookup reports a control's
// current height from `heights` and returns nullopt for any id that is not listed there.
std::map<int, ControlRect> Arrange(const std::vector<_dlgcontrolinfo>& rules, int w0, int h0,
                                   int cx, int cy, int minimum, const std::map<int, int>& heights) {
  std::map<int, ControlRect> out;
  for (const ControlPlacement& p :
       ArrangeControls(rules, w0, h0, cx, cy, minimum, [&](std::int32_t id) -> std::optional<int> {
         const auto it = heights.find(id);
         if (it == heights.end()) return std::nullopt;
         return it->second;
       })) {
    out[p.controlId] = p.rect;
  }
  return out;
}

// The pair of the list pages: upper pane 1, lower pane 2 below it.
const std::vector<_dlgcontrolinfo> kPair = {
    Rule(1, {0, 0, 500, 100}, R::kUpperOfPair, R::kGrowX | R::kGrowY | R::kPairShare),
    Rule(2, {0, 110, 500, 300}, R::kLowerOfPair,
         R::kMoveY | R::kGrowX | R::kGrowY | R::kPairShare)};

// The parent grows from 410 to 450, so there are 40 extra pixels. The panes split them 100:300,
// giving 10 to the upper pane and 30 to the lower. That makes 110 and 330, and the lower pane
// moves down by the upper pane's 10.
TEST(ControlLayoutTest, VerticalPairSharesTheChangeByProportion) {
  auto r = Arrange(kPair, 500, 410, 500, 450, kDialogPairMinimum, {{1, 100}, {2, 300}});
  EXPECT_EQ(r[1].height, 110);
  EXPECT_EQ(r[2].height, 330);
  EXPECT_EQ(r[2].y, 120);  // moved down by 10
}

TEST(ControlLayoutTest, LowerPaneKeepsItsMinimum) {
  // The size does not change, but the lower pane has only 10 pixels. It is raised to 84 and the
  // upper pane gives up the difference, so 390 becomes 316 and the pair still fills 400. The page
  // minimum gives 70 instead.
  auto r = Arrange(kPair, 500, 410, 500, 410, kDialogPairMinimum, {{1, 390}, {2, 10}});
  EXPECT_EQ(r[2].height, 84);
  EXPECT_EQ(r[1].height, 316);
  r = Arrange(kPair, 500, 410, 500, 410, kPagePairMinimum, {{1, 390}, {2, 10}});
  EXPECT_EQ(r[2].height, 70);
}

TEST(ControlLayoutTest, HalvesOfAWidthChange) {
  const std::vector<_dlgcontrolinfo> rules = {
      Rule(1, {0, 0, 100, 20}, R::kFirstHalfX, R::kGrowX),
      Rule(2, {110, 0, 100, 20}, R::kSecondHalfX, R::kMoveX | R::kGrowX),
      Rule(3, {300, 0, 0, 20}, 0, R::kMoveX | R::kMoveY)};
  // The width grows by 7 and the height by 5. The first half takes 3 pixels and the second half
  // takes 4. Control 3 carries only move flags, so it shifts by the full 7 and 5.
  auto r = Arrange(rules, 400, 100, 407, 105, kDialogPairMinimum, {{1, 20}, {2, 20}, {3, 20}});
  EXPECT_EQ(r[1].width, 103);
  EXPECT_EQ(r[2].width, 104);
  EXPECT_EQ(r[2].x, 114);
  EXPECT_EQ(r[3], (ControlRect{307, 5, 0, 20}));
}

TEST(ControlLayoutTest, NoNegativeSizeAndNothingOffTheParent) {
  // A parent far below the captured size: the pair's minimum cannot be met.
  auto r = Arrange(kPair, 500, 410, 300, 50, kDialogPairMinimum, {{1, 100}, {2, 300}});
  for (const auto& [id, rect] : r) {
    EXPECT_GE(rect.width, 0) << id;
    EXPECT_GE(rect.height, 0) << id;
    EXPECT_GE(rect.x, 0) << id;
    EXPECT_GE(rect.y, 0) << id;
  }
  EXPECT_EQ(r[1].height, 0);
  EXPECT_EQ(r[2].height, 40);  // all the height there is: 400 captured, 360 less
  // A control moved left past the parent's edge stays inside it.
  const std::vector<_dlgcontrolinfo> button = {Rule(7, {100, 0, 0, 20}, 0, R::kMoveX)};
  // The parent shrinks from 400 to 100, so the move of -300 would put x at -200. It is clamped to
  // the parent's left edge.
  EXPECT_EQ(Arrange(button, 400, 100, 100, 100, 84, {{7, 20}})[7].x, 0);
}

TEST(ControlLayoutTest, ASqueezedPaneGetsItsShareBackFromTheCapturedHeights) {
  // The upper pane's current height of 0 is ignored. The split comes from the captured heights,
  // 100 and 300.
  auto r = Arrange(kPair, 500, 410, 500, 410, kDialogPairMinimum, {{1, 0}, {2, 300}});
  EXPECT_EQ(r[1].height, 100);
  EXPECT_EQ(r[2].height, 300);
}

TEST(ControlLayoutTest, MissingControlsAndAnEmptyCaptureAreSkipped) {
  // A captured parent size of 0 by 0 gives no placements. A control with no current height, here
  // control 1, gets no placement either.
  EXPECT_TRUE(Arrange(kPair, 0, 0, 500, 500, 84, {{1, 1}, {2, 1}}).empty());
  EXPECT_EQ(Arrange(kPair, 500, 410, 600, 500, 84, {{2, 300}}).count(1), 0u);
}

}  // namespace
}  // namespace zor
