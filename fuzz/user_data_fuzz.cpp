// Connection records as a server sends them: any bytes, any field mask, plain or hex-coded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "serverdata/ShownComputerName.h"
#include "serverdata/ZorUserDataIntepreter.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Twelve field bits and two without a field; then hex text and local time.
  const std::uint32_t mask = (data[0] | (static_cast<std::uint32_t>(data[1]) << 8)) & 0x3FFF;
  const bool hexText = (data[1] & 0x40) != 0;
  const bool toLocalTime = (data[1] & 0x80) != 0;
  // The text in a buffer of its exact size, so that reading past its end is caught.
  const std::size_t length = size - 2;
  std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(data[i + 2]);

  zor::CZorUserDataIntepreter reader(std::string_view(text.get(), length), mask, hexText);
  zor::_zoruserdata record;
  Check(reader.Parse(record, toLocalTime) == 0);
  Check(record.connectionId == 0 && record.kind == 0);

  const zor::String shown = zor::ShownComputerName(record.computer, 0);
  Check(record.computer.compare(0, shown.size(), shown) == 0);
  Check(shown.find(u":!") == zor::String::npos);
  Check(zor::ShownComputerName(record.computer, 1) == record.computer);

  // The text is used up.
  reader.Parse(record, toLocalTime);
  Check(record == zor::_zoruserdata());
  return 0;
}
