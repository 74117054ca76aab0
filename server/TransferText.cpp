/*
 * Holds a text and derives its transfer bytes on demand. SetText drops any earlier bytes.
 * MakeEightBit converts to the code page, or falls back to MakeHex, and both size the buffer
 * through Reserve before filling it.
 */
#include "server/TransferText.h"

#include "foundation/HexText.h"

namespace zor {

void TransferText::SetText(StringView text) {
  text_.assign(text);
  bytes_.clear();
  hex_ = false;
}

void TransferText::Reserve(std::size_t need) {
  // Rounds up to whole blocks plus two spare bytes: need 10 gives 258, need 300 gives 514 and need
  // 0 gives 2; the buffer is never shrunk here.
  const std::size_t blocks = (need + kBlockSize - 1) / kBlockSize;
  const std::size_t capacity = blocks * kBlockSize + 2;
  if (bytes_.capacity() < capacity) bytes_.reserve(capacity);
}

bool TransferText::ToEightBit(StringView text, std::string& out) {
  if (!ToEightBitExact(text, out)) {
    out.clear();
    return false;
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
