/*
 * Finds the first TABs of a line for field splitting, in a UTF-16 form and an 8-bit form. Each
 * takes wide SSE2 blocks while whole blocks remain, then finishes unit by unit, writing ascending
 * positions into tabs, which must hold count entries.
 */
#include "serverdata/FieldTabs.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zor {

int FindTabs(StringView line, std::size_t* tabs, int count) {
  const char16_t* p = line.data();
  const std::size_t n = line.size();
  int found = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi16(u'\t');
  // One mask bit per unit, sixteen units a block.
  auto block = [&](std::size_t at) -> std::uint64_t {
    // Each compare yields 0xFFFF per TAB; packing with signed saturation turns that into one 0xFF
    // byte, and movemask keeps one bit per unit.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 8));
    return static_cast<std::uint16_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(low, tab), _mm_cmpeq_epi16(high, tab))));
  };
  // Sixty-four units at a time: the loop over a mask's TABs ends a quarter as often, and each end
  // is a branch the processor mispredicts.
  for (; i + 64 <= n && found < count; i += 64) {
    auto mask = block(i) | block(i + 16) << 16 | block(i + 32) << 32 | block(i + 48) << 48;
    while (mask != 0 && found < count) {
      tabs[found++] = i + static_cast<std::size_t>(std::countr_zero(mask));
      // Clearing the lowest set bit moves on to the next TAB: TABs at units 3 and 17 give mask
      // bits 3 and 17, stored as i+3 then i+17.
      mask &= mask - 1;
    }
  }
  for (; i + 16 <= n && found < count; i += 16) {
    auto mask = block(i);
    while (mask != 0 && found < count) {
      tabs[found++] = i + static_cast<std::size_t>(std::countr_zero(mask));
      mask &= mask - 1;
    }
  }
#endif
  // Also does the whole search without SSE2 and the tail shorter than a block; a count of 0
  // returns 0 with nothing written.
  for (; i < n && found < count; ++i) {
    if (p[i] == u'\t') tabs[found++] = i;
  }
  return found;
}

int FindTabs(std::string_view line, std::size_t* tabs, int count) {
  const char* p = line.data();
  const std::size_t n = line.size();
  int found = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t');
  for (; i + 16 <= n && found < count; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tab)));
    while (mask != 0 && found < count) {
      tabs[found++] = i + static_cast<std::size_t>(std::countr_zero(mask));
      mask &= mask - 1;
    }
  }
#endif
  for (; i < n && found < count; ++i) {
    if (p[i] == '\t') tabs[found++] = i;
  }
  return found;
}

}  // namespace zor
