/*
 * Reads fixed-width hex records out of a server's text by index. The constructor cuts the text at
 * its first NUL and derives the record length from the field mask. GetItem computes a record's
 * start from the index and decodes each field with hex reads bounded by the text. The interpreter
 * only views the text and keeps no position between calls, so records can be read in any order.
 */
#include "serverdata/ZorListIntepreter.h"

#include <bit>
#include <cstring>

#include "foundation/CrtNumber.h"

namespace zor {
namespace {

std::string_view UpToNul(std::string_view text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// `digits` hex digits at `pos` as the C runtime's unsigned conversion reads them, cut to 16 bits;
// only the characters that lie within the text are read.
std::uint16_t HexAt(std::string_view text, std::size_t pos, std::size_t digits) {
  // A start past the end gives 0, so a record cut short leaves its missing values at 0; substr
  // also clips the digit count to what remains of the text.
  if (pos >= text.size()) return 0;
  return static_cast<std::uint16_t>(StrToULong(text.substr(pos, digits), 16) & 0xFFFFu);
}

}  // namespace

// Only the low eight mask bits count, and each set one adds four digits to the eight of the
// header: kAllFields (0x7F, seven bits) gives 8 + 28 = 36 characters.
CZorListIntepreter::CZorListIntepreter(std::string_view text, std::uint32_t fieldMask)
    : text_(UpToNul(text)),
      fieldMask_(fieldMask & 0xFFu),
      recordLength_(8 + 4 * static_cast<std::uint32_t>(std::popcount(fieldMask_))) {}

CZorListIntepreter::CZorListIntepreter(const char* text, std::uint32_t fieldMask)
    : CZorListIntepreter(
          text != nullptr ? std::string_view(text, std::strlen(text)) : std::string_view(),
          fieldMask) {}

bool CZorListIntepreter::GetItem(std::uint32_t index, LicenseListItem& item) const {
  item = LicenseListItem();
  // Computed in 64 bits so that a large index times the record length cannot wrap into a start
  // inside the text; with length 36, index 2 starts at 72.
  const std::uint64_t start = static_cast<std::uint64_t>(index) * recordLength_;
  if (text_.empty() || start >= text_.size()) return false;
  std::size_t pos = static_cast<std::size_t>(start);
  item.isSystem = HexAt(text_, pos, 2) != 0;
  item.flagB = HexAt(text_, pos + 2, 2) != 0;
  item.itemId = HexAt(text_, pos + 4, 4);
  pos += 8;
  std::uint16_t* const values[] = {&item.value01, &item.value02, &item.value04, &item.value08,
                                   &item.value10, &item.value20, &item.value40, &item.value80};
  // Values follow one another with no gaps, so pos moves on only for set bits; with mask 0x0F the
  // four values sit at offsets 8, 12, 16 and 20 of the record.
  for (std::uint32_t bit = 0; bit < 8; ++bit) {
    if ((fieldMask_ & (1u << bit)) == 0) continue;
    *values[bit] = HexAt(text_, pos, 4);
    pos += 4;
  }
  return true;
}

}  // namespace zor
