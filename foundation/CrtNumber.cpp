#include "foundation/CrtNumber.h"

#include <limits>

namespace zor {
namespace {

bool IsBlank(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 10);
  return 99;
}

struct Scan {
  bool negative = false;
  bool any = false;
  bool overflow = false;  // beyond 2^64
  std::uint64_t magnitude = 0;
  std::size_t end = 0;
};

// The common walk of strtol and strtoul: blanks, sign, an optional 0x for base 16 (or base 0),
// then digits.
// Plain decimal text (digits only, up to 18 of them, no blank or sign): the value cannot
// overflow, so one tight loop gives what the full walk would.
template <typename View>
bool ScanPlainDecimal(View text, Scan& s) {
  const std::size_t n = text.size();
  if (n == 0 || n > 18) return false;
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto d = static_cast<std::uint32_t>(text[i]) - static_cast<std::uint32_t>('0');
    if (d > 9) return false;
    value = value * 10 + d;
  }
  s.any = true;
  s.magnitude = value;
  s.end = n;
  return true;
}

template <typename View>
Scan ScanNumber(View text, int base) {
  Scan s;
  // Base 0 reads a leading 0 as octal, so only plain base 10 takes the short cut.
  if (base == 10 && ScanPlainDecimal(text, s)) return s;
  std::size_t i = 0;
  while (i < text.size() && IsBlank(static_cast<char32_t>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    s.negative = text[i] == '-';
    ++i;
  }
  auto has_hex_prefix = [&] {
    return i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
           DigitValue(static_cast<char32_t>(text[i + 2])) < 16;
  };
  if (base == 0) {
    if (has_hex_prefix()) {
      base = 16;
      i += 2;
    } else if (i < text.size() && text[i] == '0') {
      base = 8;
    } else {
      base = 10;
    }
  } else if (base == 16 && has_hex_prefix()) {
    i += 2;
  }
  for (; i < text.size(); ++i) {
    int d = DigitValue(static_cast<char32_t>(text[i]));
    if (d >= base) break;
    s.any = true;
    // The exact overflow test (a division) is only needed once the value is large.
    constexpr std::uint64_t kSafe = std::numeric_limits<std::uint64_t>::max() / 64;
    if (s.magnitude < kSafe) {
      s.magnitude = s.magnitude * base + d;
    } else if (s.overflow ||
               s.magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / base) {
      s.overflow = true;
    } else {
      s.magnitude = s.magnitude * base + d;
    }
  }
  s.end = s.any ? i : 0;
  return s;
}

std::int32_t ToLong(const Scan& s) {
  constexpr std::uint64_t kMaxPos = std::numeric_limits<std::int32_t>::max();
  if (!s.any) return 0;
  if (s.negative) {
    if (s.overflow || s.magnitude > kMaxPos + 1) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(s.magnitude));
  }
  if (s.overflow || s.magnitude > kMaxPos) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(s.magnitude);
}

std::uint32_t ToULong(const Scan& s) {
  if (!s.any) return 0;
  if (s.overflow || s.magnitude > std::numeric_limits<std::uint32_t>::max()) return 0xFFFFFFFFu;
  auto v = static_cast<std::uint32_t>(s.magnitude);
  return s.negative ? static_cast<std::uint32_t>(0u - v) : v;
}

}  // namespace

std::int32_t StrToLong(StringView text, int base, std::size_t* end) {
  Scan s = ScanNumber(text, base);
  if (end) *end = s.end;
  return ToLong(s);
}

std::int32_t StrToLong(std::string_view text, int base, std::size_t* end) {
  Scan s = ScanNumber(text, base);
  if (end) *end = s.end;
  return ToLong(s);
}

std::uint32_t StrToULong(StringView text, int base, std::size_t* end) {
  Scan s = ScanNumber(text, base);
  if (end) *end = s.end;
  return ToULong(s);
}

std::uint32_t StrToULong(std::string_view text, int base, std::size_t* end) {
  Scan s = ScanNumber(text, base);
  if (end) *end = s.end;
  return ToULong(s);
}

}  // namespace zor
