#include "server/TransferText.h"

#include <climits>
#include <cwchar>

#include "foundation/HexText.h"

namespace zor {

void TransferText::SetText(StringView text) {
  text_.assign(text);
  bytes_.clear();
  hex_ = false;
}

void TransferText::Reserve(std::size_t need) {
  const std::size_t blocks = (need + kBlockSize - 1) / kBlockSize;
  const std::size_t capacity = blocks * kBlockSize + 2;
  if (bytes_.capacity() < capacity) bytes_.reserve(capacity);
}

bool TransferText::ToEightBit(StringView text, std::string& out) {
  out.clear();
  std::mbstate_t state{};
  char one[MB_LEN_MAX];
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;  // half a pair has no 8-bit form anywhere
    }
    const std::size_t n = std::wcrtomb(one, static_cast<wchar_t>(c), &state);
    if (n == static_cast<std::size_t>(-1)) return false;
    out.append(one, n);
  }
  return true;
}

bool TransferText::MakeEightBit(bool hexFallback) {
  std::string converted;
  if (!ToEightBit(text_, converted)) {
    if (hexFallback) {
      MakeHex();
      return true;
    }
    bytes_.clear();
    hex_ = false;
    return false;
  }
  Reserve(converted.size());
  bytes_.assign(converted);
  hex_ = false;
  return true;
}

void TransferText::MakeHex() {
  Reserve(text_.size() * 4);
  const std::string hex = EncodeHexUtf16(text_);
  bytes_.assign(hex.data(), hex.size());  // into the reserved buffer
  hex_ = true;
}

String TransferText::FromHex(std::string_view bytes) {
  return DecodeHexUtf16(bytes);
}

}  // namespace zor
