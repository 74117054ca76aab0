// A text together with the bytes it travels as to a server: 8-bit text of the installation's code
// page (the server's), or hex-coded UTF-16 (four hexadecimal digits per code unit, low byte first).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/String.h"

namespace zor {

class TransferText {
 public:
  // The byte buffer grows in blocks of this many bytes, with room for two more.
  static constexpr std::size_t kBlockSize = 256;

  TransferText() = default;
  explicit TransferText(StringView text) { SetText(text); }

  // Replaces the text; the byte form is made again by one of the Make calls.
  void SetText(StringView text);
  const String& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }

  // The 8-bit form in the installation's code page. When a character has none, the hexadecimal form
  // is taken instead if hexFallback, else the bytes stay empty and the answer is false. May throw
  // std::bad_alloc.
  bool MakeEightBit(bool hexFallback);
  // May throw std::bad_alloc.
  void MakeHex();

  // The transfer form, without a terminating NUL (a NUL follows it in memory).
  std::string_view Bytes() const { return bytes_; }
  bool IsHex() const { return hex_; }
  std::size_t Capacity() const { return bytes_.capacity(); }

  // The 8-bit form of text, or false (and empty) when a character has none in the code page.
  static bool ToEightBit(StringView text, std::string& out);
  // Reads the hexadecimal form: stops at the first incomplete group; a 0 adds nothing.
  static String FromHex(std::string_view bytes);

 private:
  void Reserve(std::size_t need);

  String text_;
  std::string bytes_;
  bool hex_ = false;
};

}  // namespace zor
