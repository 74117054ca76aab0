#include "serverdata/FieldTabs.h"

#include <bit>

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
  for (; i + 16 <= n && found < count; i += 16) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
    // One mask bit per unit.
    const __m128i hits = _mm_packs_epi16(_mm_cmpeq_epi16(low, tab), _mm_cmpeq_epi16(high, tab));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    while (mask != 0 && found < count) {
      tabs[found++] = i + static_cast<std::size_t>(std::countr_zero(mask));
      mask &= mask - 1;
    }
  }
#endif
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
