#include "ui/logic/ControlLayout.h"

#include <algorithm>

namespace zor {

std::vector<ControlPlacement> ArrangeControls(
    const std::vector<_dlgcontrolinfo>& rules, std::int32_t initialWidth,
    std::int32_t initialHeight, std::int32_t cx, std::int32_t cy, std::int32_t pairMinimum,
    const std::function<std::optional<std::int32_t>(std::int32_t controlId)>& currentHeight) {
  std::vector<ControlPlacement> out;
  if (initialWidth <= 0 || initialHeight <= 0) return out;
  const std::int32_t a = cx - initialWidth;
  const std::int32_t b = cy - initialHeight;
  const std::int32_t ha = a / 2;
  const std::int32_t hb = b / 2;

  // The vertical pair shares its captured heights and the change of height by the proportion of
  // the heights it has now.
  std::int32_t sum = 0;
  std::int32_t upperNow = 1;
  std::int32_t lowerNow = 1;
  std::int32_t upperCaptured = 0;
  std::int32_t lowerCaptured = 0;
  for (const _dlgcontrolinfo& rule : rules) {
    if ((rule.anchor & _dlgcontrolinfo::kPairShare) == 0) continue;
    const auto now = currentHeight(rule.controlId);
    if (!now) continue;
    sum += rule.captured.height;
    if (rule.share & _dlgcontrolinfo::kUpperOfPair) {
      upperNow = *now;
      upperCaptured = rule.captured.height;
    } else if (rule.share & _dlgcontrolinfo::kLowerOfPair) {
      lowerNow = *now;
      lowerCaptured = rule.captured.height;
    }
  }
  // A pane squeezed to nothing by a parent too low once would keep nothing for ever: the
  // proportion then comes from the captured heights.
  if ((upperNow < 1 || lowerNow < 1) && upperCaptured > 0 && lowerCaptured > 0) {
    upperNow = upperCaptured;
    lowerNow = lowerCaptured;
  }
  std::int32_t upperHeight = 0;
  std::int32_t lowerHeight = 0;
  if (upperNow > 1 || lowerNow > 1) {
    const std::int64_t shared = static_cast<std::int64_t>(sum) + b;
    const std::int64_t total = std::max<std::int64_t>(1, std::int64_t{lowerNow} + upperNow);
    lowerHeight = static_cast<std::int32_t>(std::int64_t{std::max(0, lowerNow)} * shared / total);
    lowerHeight = std::max(lowerHeight, pairMinimum);
    upperHeight = static_cast<std::int32_t>(shared) - lowerHeight;
    // A parent too low for the minimum: the upper pane vanishes rather than turn negative.
    if (upperHeight < 0) {
      upperHeight = 0;
      lowerHeight = static_cast<std::int32_t>(std::max<std::int64_t>(0, shared));
    }
  }

  for (const _dlgcontrolinfo& rule : rules) {
    if (!currentHeight(rule.controlId)) continue;
    ControlRect r = rule.captured;
    const bool first = rule.share & _dlgcontrolinfo::kFirstHalfX;
    const bool second = rule.share & _dlgcontrolinfo::kSecondHalfX;
    const std::int32_t dxShare = first ? ha : second ? a - ha : a;
    if (rule.anchor & _dlgcontrolinfo::kMoveX) r.x += dxShare;
    if ((rule.anchor & _dlgcontrolinfo::kMoveY) && !(rule.share & _dlgcontrolinfo::kUpperOfPair)) {
      if (rule.share & _dlgcontrolinfo::kLowerOfPair) {
        r.y += (rule.anchor & _dlgcontrolinfo::kPairShare) ? upperHeight - upperCaptured : b - hb;
      } else {
        r.y += b;
      }
    }
    const bool sized = rule.captured.width != 0;
    if (sized) {
      if (rule.anchor & _dlgcontrolinfo::kGrowX) r.width += dxShare;
      if (rule.anchor & _dlgcontrolinfo::kGrowY) {
        const bool pair = rule.anchor & _dlgcontrolinfo::kPairShare;
        if (rule.share & _dlgcontrolinfo::kUpperOfPair) {
          r.height = pair ? upperHeight : r.height + hb;
        } else if (rule.share & _dlgcontrolinfo::kLowerOfPair) {
          r.height = pair ? lowerHeight : r.height + (b - hb);
        } else {
          r.height += b;
        }
      }
      r.width = std::max(0, r.width);
      r.height = std::max(0, r.height);
    }
    // Nothing is moved off the parent: a control keeps inside the client area where it fits.
    r.x = std::clamp(r.x, 0, std::max(0, cx - std::max(0, r.width)));
    r.y = std::clamp(r.y, 0, std::max(0, cy - std::max(0, r.height)));
    out.push_back(ControlPlacement{rule.controlId, r, sized});
  }
  return out;
}

}  // namespace zor
