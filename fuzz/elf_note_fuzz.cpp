// The version note reader on arbitrary images. Random bytes rarely get past the ELF header, so most
// inputs are laid over a sound image carrying a note: the first byte picks the mode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ElfVersionNote.h"
#include "tests/support/ElfImage.h"
#include "fuzz/TemplateMutation.h"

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
    image = OverTemplate(Template(), data, size, mode == 2);
  }
  zor::platform::VersionEntries entries;
  int rc = zor::platform::ParseElfVersionNote(image, entries);
  if (rc != 0 && !entries.empty()) __builtin_trap();
  return 0;
}
