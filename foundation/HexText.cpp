/*
 * Converts between UTF-16 text and its hex-coded form, four digits per code unit with the low byte
 * first. Encoding writes upper-case digits. Decoding reads each byte through a 256-entry table
 * built at compile time, so any byte yields a value.
 */
#include "foundation/HexText.h"

#include <array>
#include <cstdint>

namespace zor {
namespace {

// The value of each byte as a hexadecimal digit; any other character counts as the digit 0.
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  // The value-initialised array is what leaves every non-digit byte at 0.
  std::array<std::uint8_t, 256> values{};
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  return values;
}();

unsigned HexDigit(char c) {
  return kDigitValues[static_cast<unsigned char>(c)];
}

}  // namespace

std::string EncodeHexUtf16(StringView text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 4);
  for (char16_t c : text) {
    // 'A' (0x41) has lo 0x41 and hi 0, giving "4100".
    unsigned lo = c & 0xFF;
    unsigned hi = c >> 8;
    out.push_back(kDigits[lo >> 4]);
    out.push_back(kDigits[lo & 15]);
    out.push_back(kDigits[hi >> 4]);
    out.push_back(kDigits[hi & 15]);
  }
  return out;
}

String DecodeHexUtf16(std::string_view hex) {
  String out;
  DecodeHexUtf16(hex, out);
  return out;
}

void DecodeHexUtf16(std::string_view hex, String& out) {
  // Sized for whole groups only, so a trailing group of fewer than four digits is dropped.
  out.resize(hex.size() / 4);
  std::size_t n = 0;
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
    const unsigned unit = (HexDigit(hex[i]) << 4 | HexDigit(hex[i + 1])) |
                          (HexDigit(hex[i + 2]) << 4 | HexDigit(hex[i + 3])) << 8;
    out[n] = static_cast<char16_t>(unit);
    // A zero unit is written but not counted, so the next unit overwrites it: "41000000" decodes
    // to "A".
    n += unit != 0 ? 1 : 0;
  }
  out.resize(n);
}

}  // namespace zor
