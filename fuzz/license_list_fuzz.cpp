// Packet item lists as a server sends them: any bytes, any field mask.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "serverdata/ZorListIntepreter.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t mask = data[0] | (static_cast<std::uint32_t>(data[1]) << 8);
  // The text in a buffer of its exact size, so that reading past its end is caught.
  const std::size_t length = size - 2;
  std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(data[i + 2]);
  const std::string_view view(text.get(), length);

  const zor::CZorListIntepreter reader(view, mask);
  const std::size_t record = reader.RecordLength();
  Check(record >= 8 && record <= 40 && record % 4 == 0);
  std::size_t end = view.find('\0');
  if (end == std::string_view::npos) end = length;
  const std::size_t records = (end + record - 1) / record;

  zor::LicenseListItem item;
  for (std::uint32_t i = 0; i < records; ++i) Check(reader.GetItem(i, item));
  Check(!reader.GetItem(static_cast<std::uint32_t>(records), item));
  Check(item == zor::LicenseListItem());
  Check(!reader.GetItem(0xFFFFFFFFu, item));
  return 0;
}
