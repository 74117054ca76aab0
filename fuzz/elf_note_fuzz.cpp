// The version note reader on arbitrary images. Random bytes rarely get past the ELF header, so most
// inputs are laid over a sound image carrying a note: the first byte picks the mode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ElfVersionNote.h"
#include "tests/support/ElfImage.h"

namespace {

const std::string& Template() {
  static const std::string image =
      zor::test::ElfImage(
          {{".text", SHT_PROGBITS, std::string(24, '\x90')},
           {".note.gnu.build-id", SHT_NOTE, zor::test::ElfNote("GNU", NT_GNU_BUILD_ID, "0123")},
           {zor::platform::kVersionNoteSection, SHT_NOTE,
            zor::test::ElfNote("ZOR", 1, std::string("FileVersion=1.0\0CompanyName=TALVO\0", 34)) +
                zor::test::ElfNote("ZOR", 1, "A=B")}})
          .bytes();
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::byte> image;
  const std::uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 0) {
    image.assign(reinterpret_cast<const std::byte*>(data),
                 reinterpret_cast<const std::byte*>(data) + size);
  } else {
    // XOR the input over the template; mode 2 also cuts the result to a length from the input.
    const std::string& base = Template();
    image.assign(reinterpret_cast<const std::byte*>(base.data()),
                 reinterpret_cast<const std::byte*>(base.data()) + base.size());
    std::size_t length = image.size();
    if (mode == 2 && size >= 2) {
      length = (data[0] | static_cast<std::size_t>(data[1]) << 8) % (image.size() + 1);
      data += 2;
      size -= 2;
    }
    for (std::size_t i = 0; i < size; ++i) {
      if (i < image.size()) {
        image[i] ^= static_cast<std::byte>(data[i]);
      } else {
        image.push_back(static_cast<std::byte>(data[i]));
      }
    }
    if (mode == 2) image.resize(length);
  }
  zor::platform::VersionEntries entries;
  int rc = zor::platform::ParseElfVersionNote(image, entries);
  if (rc != 0 && !entries.empty()) __builtin_trap();
  return 0;
}
