// The window's remembered layout: names, defaults and the forms of the values kept per screen size
// under "Software\TALVO\ZorTools\Layout\Screen<W>x<H>\<layout name>".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/String.h"
#include "server/SettingsTable.h"

namespace zor {

// The window's layout key is named by the screen size and this; its values are those of
// settings::kLayoutKey in server/SettingsTable.h.
struct LayoutNames {
  static constexpr char16_t kMainDialog[] = u"ZorMonitor";
  // Column widths read back are kept between these, so that a damaged value cannot hide a column
  // or push the others out of reach.
  static constexpr std::int32_t kMinColumnWidth = 8;
  static constexpr std::int32_t kMaxColumnWidth = 4000;
};

// The layout key of the screen size and layout name: settings::kLayoutKey filled in.
String LayoutKeyPath(int screenWidth, int screenHeight, StringView layoutName);

// The values of one layout key. Reading a missing key gives empty values; nothing is cached.
class LayoutStore {
 public:
  LayoutStore(int screenWidth, int screenHeight, StringView layoutName);

  // A value of settings::kLayoutKey: empty, or its fallback, when the key or value is missing or
  // has another type.
  String Read(const StringSetting& setting) const;
  std::int32_t Read(const DwordSetting& setting) const;
  // 0, or the registry failure (callers ignore it, as every layout write may fail).
  long Write(const StringSetting& setting, StringView text) const;
  long Write(const DwordSetting& setting, std::uint32_t value) const;

 private:
  String path_;
};

// A decimal number as "%d" writes it: an optional "-" and digits, nothing else; none when the
// text is anything else or does not fit 32 bits.
std::optional<std::int32_t> ParseLayoutNumber(StringView text);

// "x,y" split at the first ","; none unless both are numbers of 0 or more.
std::optional<std::array<std::int32_t, 2>> ParsePosition(StringView text);
// "w,h"; none unless both are numbers above 0.
std::optional<std::array<std::int32_t, 2>> ParseSize(StringView text);
String FormatPair(std::int32_t a, std::int32_t b);

// Widths joined by ","; the n-th non-empty piece that is a number within the limits of LayoutNames
// sets widths[n]; pieces beyond the array are ignored, damaged or out-of-range ones keep the
// default.
void ParseWidths(StringView text, std::vector<std::int32_t>& widths);
String FormatWidths(const std::vector<std::int32_t>& widths);

struct SortState {
  static constexpr std::int32_t kAscending = 1;
  static constexpr std::int32_t kDescending = 2;
  std::int32_t order = kDescending;
  std::int32_t column = 0;
};
// The sort state of a text "c;o": the defaults (defaultColumn, descending) unless the text has more
// than two characters and its first is a column below columnCount; then the third is the order.
SortState ParseSortState(StringView text, std::int32_t columnCount, std::int32_t defaultColumn);
String FormatSortState(const SortState& state);

// "upper height,lower top,lower height"; missing or damaged numbers are 0.
std::array<std::int32_t, 3> ParseHeights(StringView text);
String FormatHeights(const std::array<std::int32_t, 3>& heights);

}  // namespace zor
