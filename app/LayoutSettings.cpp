/*
 * Reads and writes a window's remembered layout, kept per screen size and layout name. LayoutStore
 * fixes one key path and routes every setting read or write through it. The parse functions turn
 * stored texts back into positions, sizes, column widths, sort state and pane heights, refusing or
 * defaulting damaged parts. Each Format function writes the form its parser reads.
 */
#include "app/LayoutSettings.h"

#include <algorithm>
#include <limits>
#include <new>

#include "foundation/Format.h"
#include "server/QrvGuardRegistry.h"

namespace zor {

String LayoutKeyPath(int screenWidth, int screenHeight, StringView layoutName) {
  // Width and height fill the key's path format, so 1920 by 1080 and 1280 by 1024 keep separate
  // layouts.
  return Format(settings::kLayoutKey.path, screenWidth, screenHeight, layoutName);
}

LayoutStore::LayoutStore(int screenWidth, int screenHeight, StringView layoutName)
    : path_(LayoutKeyPath(screenWidth, screenHeight, layoutName)) {}

String LayoutStore::Read(const StringSetting& setting) const {
  return ReadSetting(setting, path_);
}

std::int32_t LayoutStore::Read(const DwordSetting& setting) const {
  return ReadSetting(setting, path_);
}

long LayoutStore::Write(const StringSetting& setting, StringView text) const {
  return WriteSetting(setting, text, path_);
}

long LayoutStore::Write(const DwordSetting& setting, std::uint32_t value) const {
  return WriteSetting(setting, value, path_);
}

std::optional<std::int32_t> ParseLayoutNumber(StringView text) {
  std::size_t i = 0;
  // A lone "-" or an empty text leaves no digit to read, so the next check gives none.
  const bool negative = !text.empty() && text[0] == u'-';
  if (negative) i = 1;
  if (i >= text.size()) return std::nullopt;
  // The value builds up in 64 bits, so the check after each digit catches a value beyond 32 bits:
  // "2147483648" fails on its last digit.
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

namespace {

std::optional<std::array<std::int32_t, 2>> ParsePair(StringView text) {
  // Only the first comma splits, so "1,2,3" leaves "2,3" as the second number, which fails.
  const std::size_t comma = text.find(u',');
  if (comma == StringView::npos) return std::nullopt;
  const auto a = ParseLayoutNumber(text.substr(0, comma));
  const auto b = ParseLayoutNumber(text.substr(comma + 1));
  if (!a || !b) return std::nullopt;
  return std::array<std::int32_t, 2>{*a, *b};
}

}  // namespace

std::optional<std::array<std::int32_t, 2>> ParsePosition(StringView text) {
  auto pair = ParsePair(text);
  // Position coordinates may be 0; ParseSize below needs both above 0.
  if (!pair || (*pair)[0] < 0 || (*pair)[1] < 0) return std::nullopt;
  return pair;
}

std::optional<std::array<std::int32_t, 2>> ParseSize(StringView text) {
  auto pair = ParsePair(text);
  if (!pair || (*pair)[0] <= 0 || (*pair)[1] <= 0) return std::nullopt;
  return pair;
}

String FormatPair(std::int32_t a, std::int32_t b) {
  return Format(u"%d,%d", a, b);
}

void ParseWidths(StringView text, std::vector<std::int32_t>& widths) {
  std::size_t n = 0;
  std::size_t start = 0;
  // n counts empty pieces too: "50,,120" sets widths[0] and widths[2] and keeps widths[1]. Pieces
  // past the vector's size are never read.
  while (n < widths.size()) {
    const std::size_t comma = text.find(u',', start);
    const StringView piece =
        text.substr(start, comma == StringView::npos ? StringView::npos : comma - start);
    if (!piece.empty()) {
      // A width outside the limits is damage, not a wish: the column keeps its default.
      const auto width = ParseLayoutNumber(piece);
      if (width && *width >= LayoutNames::kMinColumnWidth &&
          *width <= LayoutNames::kMaxColumnWidth) {
        widths[n] = *width;
      }
    }
    ++n;
    if (comma == StringView::npos) break;
    start = comma + 1;
  }
}

String FormatWidths(const std::vector<std::int32_t>& widths) {
  String text;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) text += u',';
    text += Format(u"%d", widths[i]);
  }
  return text;
}

SortState ParseSortState(StringView text, std::int32_t columnCount, std::int32_t defaultColumn) {
  SortState state;
  state.column = defaultColumn;
  // Only the first and third characters are read, so the column is one digit and the separator
  // between them is not checked.
  if (text.size() <= 2) return state;
  if (text[0] < u'0' || text[0] > u'9') return state;
  const std::int32_t column = text[0] - u'0';
  if (column >= columnCount) return state;
  state.column = column;
  // Only the two orders there are: any other third character reads as descending, the default.
  state.order = text[2] == u'1' ? SortState::kAscending : SortState::kDescending;
  return state;
}

String FormatSortState(const SortState& state) {
  return Format(u"%d;%d", state.column, state.order);
}

std::array<std::int32_t, 3> ParseHeights(StringView text) {
  std::array<std::int32_t, 3> heights{0, 0, 0};
  std::size_t start = 0;
  // Up to three pieces: "120,300" gives {120,300,0} and "x,5,6" gives {0,5,6}.
  for (std::size_t n = 0; n < heights.size(); ++n) {
    const std::size_t comma = text.find(u',', start);
    const StringView piece =
        text.substr(start, comma == StringView::npos ? StringView::npos : comma - start);
    heights[n] = ParseLayoutNumber(piece).value_or(0);
    if (comma == StringView::npos) break;
    start = comma + 1;
  }
  return heights;
}

String FormatHeights(const std::array<std::int32_t, 3>& heights) {
  return Format(u"%d,%d,%d", heights[0], heights[1], heights[2]);
}

}  // namespace zor
