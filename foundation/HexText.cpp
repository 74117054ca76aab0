#include "foundation/HexText.h"

namespace zor {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;  // any other character counts as the digit 0
}

}  // namespace

std::string EncodeHexUtf16(StringView text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 4);
  for (char16_t c : text) {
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
  out.resize(hex.size() / 4);
  std::size_t n = 0;
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
    int d[4];
    for (int k = 0; k < 4; ++k) d[k] = HexDigit(hex[i + k]);
    auto unit = static_cast<char16_t>((d[0] << 4 | d[1]) | (d[2] << 4 | d[3]) << 8);
    if (unit != 0) out[n++] = unit;
  }
  out.resize(n);
}

}  // namespace zor
