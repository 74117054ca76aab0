// Hive files are read from disk where anyone with access may have edited them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/RegistryHiveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zor::platform::RegistryHiveFile;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RegistryHiveFile hive;
  zor::platform::HiveParseError error;
  if (RegistryHiveFile::Parse(bytes, hive, &error) != zor::platform::kRegOk) {
    if (error.line == 0 || error.reason.empty() || !hive.Empty()) std::abort();
    return 0;
  }
  // What was read is written back so that it reads the same again.
  const std::string text = hive.Serialize();
  RegistryHiveFile again;
  if (RegistryHiveFile::Parse(text, again, &error) != zor::platform::kRegOk) std::abort();
  if (again.Serialize() != text) std::abort();
  return 0;
}
