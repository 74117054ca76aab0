// Number conversions as the C runtime does them (wcstol, wcstoul, _wtoi) on a 32-bit long.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/String.h"

namespace zor {

// Leading white space skipped, an optional sign, digits up to the first other character;
// 0 when there is no digit; clamped to the 32-bit range. `end` receives the index behind the
// last character used (0 when no digit was read).
std::int32_t StrToLong(StringView text, int base = 10, std::size_t* end = nullptr);
std::int32_t StrToLong(std::string_view text, int base = 10, std::size_t* end = nullptr);

// As strtoul: a leading "-" negates modulo 2^32; an overflow gives 0xFFFFFFFF.
std::uint32_t StrToULong(StringView text, int base = 10, std::size_t* end = nullptr);
std::uint32_t StrToULong(std::string_view text, int base = 10, std::size_t* end = nullptr);

}  // namespace zor
