// Packet item lists: a server's answer of fixed-width hexadecimal records, one per license item
// of a packet, with the values a field mask asked for.
#pragma once

#include <cstdint>
#include <string_view>

namespace zor {

// One record of a packet item list. Values the mask did not ask for are 0.
struct LicenseListItem {
  bool isSystem = false;  // else a module
  bool flagB = false;
  std::uint16_t itemId = 0;
  std::uint16_t value01 = 0;  // issued
  std::uint16_t value02 = 0;  // in use
  std::uint16_t value04 = 0;  // issued for borrowing
  std::uint16_t value08 = 0;  // borrowed
  std::uint16_t value10 = 0;  // count shown with a unit text
  std::uint16_t value20 = 0;  // total
  std::uint16_t value40 = 0;  // limit of borrowed licenses
  std::uint16_t value80 = 0;

  bool operator==(const LicenseListItem&) const = default;
};

class CZorListIntepreter {
 public:
  // Each record: two hex digits system flag, two flag B, four item number, then four digits for
  // each of the mask bits 0x01 to 0x80 that is set, in ascending bit order.
  static constexpr std::uint32_t kAllFields = 0x7F;      // what the license page asks for
  static constexpr std::uint32_t kCounterFields = 0x0F;  // what the report asks for

  // The text ends at its first NUL or at the end of the view; it stays the caller's and must
  // outlive the interpreter.
  CZorListIntepreter(std::string_view text, std::uint32_t fieldMask);
  // A NUL-terminated text, or nullptr for none.
  CZorListIntepreter(const char* text, std::uint32_t fieldMask);

  std::uint32_t RecordLength() const { return recordLength_; }

  // Reads record `index` into `item` (cleared first). False when the record starts at or beyond
  // the end of the text. A record cut short by the end of the text reads only what is there: a
  // value whose digits are missing is 0, and nothing beyond the text is looked at.
  bool GetItem(std::uint32_t index, LicenseListItem& item) const;

 private:
  std::string_view text_;
  std::uint32_t fieldMask_;
  std::uint32_t recordLength_;
};

}  // namespace zor
