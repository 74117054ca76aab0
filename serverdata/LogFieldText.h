// Small readings of a log line's field texts, the same wherever a line is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zor {

// The text without the blanks it ends with.
template <typename Ch>
std::basic_string_view<Ch> TrimBlanks(std::basic_string_view<Ch> text) {
  while (!text.empty() && text.back() == Ch(' ')) text.remove_suffix(1);
  return text;
}

// Exactly three runs of one to four digits joined by single separators ("1.1.2024",
// "08:07:09"), read in one walk; false for any other form, which the caller reads the long way
// (ReadNumbers gives the same values for this form).
template <typename Ch>
bool ReadThreeNumbers(std::basic_string_view<Ch> text, Ch separator, std::int32_t (&out)[3]) {
  std::size_t part = 0;
  std::size_t digits = 0;
  std::int32_t value = 0;
  for (const Ch c : text) {
    const auto d = static_cast<std::uint32_t>(c) - static_cast<std::uint32_t>('0');
    if (d <= 9) {
      if (++digits > 4) return false;
      value = value * 10 + static_cast<std::int32_t>(d);
    } else if (c == separator && digits > 0 && part < 2) {
      out[part++] = value;
      digits = 0;
      value = 0;
    } else {
      return false;
    }
  }
  if (part != 2 || digits == 0) return false;
  out[2] = value;
  return true;
}

}  // namespace zor
