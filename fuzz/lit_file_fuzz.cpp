// Name table files: any bytes, as they are and with a checksum that fits, so that the tables
// behind the checksum are reached. Only the reader's codes may come back, and names of any
// number can be asked for afterwards.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "app/LITFile.h"
#include "foundation/Format.h"

namespace {

void Check(std::span<const std::uint8_t> image) {
  zor::CLITFile file;
  const int status = file.LoadImage(image);
  if (status != 0 && status != zor::CLITFile::kDamaged && status != zor::kStatusOutOfMemory) {
    std::abort();
  }
  if (status != 0 && file.IsLoaded()) std::abort();  // a refused file leaves no names
  for (int number : {0, 1, 2, 12, 0x4141, 0xFFFE, 0xFFFF}) {
    const zor::String system = file.SystemName(number);
    const zor::String module = file.ModuleName(number);
    // Without a table every number stands for itself.
    if (status != 0 && (system != zor::Format(u"<System %d>", number) ||
                        module != zor::Format(u"<Module %d>", number))) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  Check(input);

  std::vector<std::uint8_t> sealed(input.begin(), input.end());
  const std::uint32_t sum = zor::CLITFile::Checksum(input);
  for (int i = 0; i < 4; ++i) sealed.push_back(static_cast<std::uint8_t>(sum >> (8 * i)));
  Check(sealed);
  return 0;
}
