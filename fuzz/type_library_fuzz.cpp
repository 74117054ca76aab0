// Type-library descriptor files: any text. A descriptor that parses writes back to text that
// parses to the same library.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/TypeLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zor::platform::TypeLibraryAttributes attributes;
  if (!zor::platform::ParseTypeLibraryDescriptor(text, &attributes)) return 0;
  zor::platform::TypeLibraryAttributes again;
  if (!zor::platform::ParseTypeLibraryDescriptor(
          zor::platform::TypeLibraryDescriptorText(attributes), &again) ||
      !(again.libraryId == attributes.libraryId) || again.major != attributes.major ||
      again.minor != attributes.minor) {
    std::abort();
  }
  return 0;
}
