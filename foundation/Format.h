// printf-style formatting into the program's UTF-16 text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "foundation/String.h"

namespace zor {

// One argument of Format: a number, a character or a text.
class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Double, Text, Char };

  template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> &&
                                             !std::is_same_v<T, char>,
                                         int> = 0>
  FormatArg(T v) : kind_(Kind::Signed), i_(v) {}
  template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> &&
                                             !std::is_same_v<T, char16_t> && !std::is_same_v<T, bool>,
                                         int> = 0>
  FormatArg(T v) : kind_(Kind::Unsigned), u_(v) {}
  FormatArg(bool v) : kind_(Kind::Signed), i_(v ? 1 : 0) {}
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}
  FormatArg(char16_t c) : kind_(Kind::Char), u_(c) {}
  FormatArg(char c) : kind_(Kind::Char), u_(static_cast<unsigned char>(c)) {}
  FormatArg(StringView s) : kind_(Kind::Text), s_(s) {}
  FormatArg(const String& s) : kind_(Kind::Text), s_(s) {}
  FormatArg(const char16_t* s) : kind_(Kind::Text), s_(s ? StringView(s) : StringView()) {}

  Kind kind() const { return kind_; }
  std::int64_t AsSigned() const;
  std::uint64_t AsUnsigned() const;
  double AsDouble() const;
  StringView AsText() const { return s_; }

 private:
  Kind kind_;
  std::int64_t i_ = 0;
  std::uint64_t u_ = 0;
  double d_ = 0;
  StringView s_;
};

// Formats as the C runtime's swprintf: flags "-+ 0#", width and precision (digits or "*"),
// length modifiers (h, l, ll, I64) accepted and ignored, conversions d i u x X o c s S f e g %.
// "%s" takes a text, "%d"/"%u"/"%x" take numbers; a missing argument formats as empty or 0.
// Integer conversions use the argument's 32-bit value unless "ll" or "I64" is given.
String FormatList(StringView format, std::initializer_list<FormatArg> args);

template <typename... Args>
String Format(StringView format, const Args&... args) {
  return FormatList(format, {FormatArg(args)...});
}

}  // namespace zor
