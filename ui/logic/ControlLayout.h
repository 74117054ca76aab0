// Anchoring rules of a resizable dialog or tab page: where each control goes when its parent's
// client area grows or shrinks by (a, b) from the size its controls were captured at.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zor {

struct ControlRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const ControlRect&) const = default;
};

struct _dlgcontrolinfo {
  // share
  static constexpr std::uint8_t kFirstHalfX = 0x01;
  static constexpr std::uint8_t kSecondHalfX = 0x02;
  static constexpr std::uint8_t kUpperOfPair = 0x04;
  static constexpr std::uint8_t kLowerOfPair = 0x08;
  // anchor
  static constexpr std::uint8_t kMoveX = 0x01;
  static constexpr std::uint8_t kMoveY = 0x02;
  static constexpr std::uint8_t kGrowX = 0x04;
  static constexpr std::uint8_t kGrowY = 0x08;
  static constexpr std::uint8_t kPairShare = 0x20;

  std::int32_t controlId = 0;
  ControlRect captured;  // width 0: only moved, never sized
  std::uint8_t share = 0;
  std::uint8_t anchor = 0;
};

// Lower pane minimum of a vertical pair: in a dialog and in a tab page.
inline constexpr std::int32_t kDialogPairMinimum = 84;
inline constexpr std::int32_t kPagePairMinimum = 70;

struct ControlPlacement {
  std::int32_t controlId = 0;
  ControlRect rect;
  bool sized = false;  // false: only the position changes
};

// The arithmetic of arranging: for parent client size (cx, cy), captured at (initialWidth,
// initialHeight). currentHeight gives a control's present height, or none when the control does
// not exist (its rule is then skipped). Results never have a negative size and never start
// outside the client area: such rules are clamped.
std::vector<ControlPlacement> ArrangeControls(
    const std::vector<_dlgcontrolinfo>& rules, std::int32_t initialWidth,
    std::int32_t initialHeight, std::int32_t cx, std::int32_t cy, std::int32_t pairMinimum,
    const std::function<std::optional<std::int32_t>(std::int32_t controlId)>& currentHeight);

}  // namespace zor
