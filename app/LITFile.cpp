#include "app/LITFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "foundation/Format.h"
#include "platform/RegularFile.h"

namespace zor {
namespace {

std::uint32_t Read32(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
         static_cast<std::uint32_t>(data[at + 2]) << 16 |
         static_cast<std::uint32_t>(data[at + 3]) << 24;
}

std::uint16_t Read16(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

// Reads the whole file; false when it cannot be opened or read, or is no regular file (a FIFO in
// its place would hold the start-up for ever).
bool ReadWholeFile(const String& path, std::vector<std::uint8_t>& out) {
  platform::RegularFile file;
  if (file.Open(ToUtf8(path), EINVAL) != 0) return false;
  out.reserve(static_cast<std::size_t>(file.Size()));
  std::uint8_t chunk[16384];
  for (;;) {
    std::size_t n = 0;
    if (file.Read(chunk, sizeof chunk, n) != 0) return false;
    if (n == 0) return true;
    out.insert(out.end(), chunk, chunk + n);
  }
}

// Reads the table at offset into names: entries of a 16-bit number and a zero-terminated 8-bit
// text, up to the number 0xFFFF. Every read is checked against data, so a table that starts
// outside it or runs off its end is refused with kDamaged.
int ReadTable(std::span<const std::uint8_t> data, std::uint32_t offset, std::uint16_t announced,
              CMapEx<std::uint16_t, String>& names) {
  // Twice the announced entries, but no more than the rest of the file can hold (an entry takes
  // at least three bytes), so that a header that lies costs nothing.
  const std::size_t room = offset < data.size() ? (data.size() - offset) / 3 : 0;
  names.InitHashTable(2 * std::min<std::size_t>(announced, room));
  std::size_t at = offset;
  for (;;) {
    if (at > data.size() || data.size() - at < 2) return CLITFile::kDamaged;
    const std::uint16_t number = Read16(data, at);
    at += 2;
    if (number == CLITFile::kTableEnd) return 0;
    const void* zero = std::memchr(data.data() + at, 0, data.size() - at);
    if (zero == nullptr) return CLITFile::kDamaged;
    const std::size_t length = static_cast<const std::uint8_t*>(zero) - (data.data() + at);
    names.SetAt(number, FromEightBit(std::string_view(
                            reinterpret_cast<const char*>(data.data() + at), length)));
    at += length + 1;
  }
}

}  // namespace

CLITFile::~CLITFile() = default;

std::uint32_t CLITFile::Checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t b : bytes) {
    sum = ((sum & 0x3FFFFFFFu) << 1) | ((sum & 0xC0000000u) != 0 ? 1u : 0u);
    sum += b;
  }
  return sum;
}

int CLITFile::Load(int location) {
  if (IsLoaded()) return 0;
  try {
    CFileName file;
    file.SetDirectory(location);
    file.SetFileName(kFileName);
    filePath_ = file.GetFullPath();
    // Without an installation folder there is no file: a relative name would look in whatever
    // the current directory happens to be.
    if (file.GetDirectory().empty()) return kCannotOpen;
    std::vector<std::uint8_t> image;
    if (!ReadWholeFile(filePath_, image)) return kCannotOpen;
    return LoadImage(image);
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

int CLITFile::LoadImage(std::span<const std::uint8_t> image) {
  if (IsLoaded()) return 0;
  if (image.size() < 4) return kDamaged;
  const std::span<const std::uint8_t> data = image.first(image.size() - 4);
  if (Checksum(data) != Read32(image, data.size())) return kDamaged;
  if (data.size() < kHeaderSize) return kDamaged;

  try {
    // Filled aside and taken over whole, so that a damaged file leaves no half-read names.
    NameMap systems;
    NameMap modules;
    int status =
        ReadTable(data, Read32(data, kSystemTableOffset), Read16(data, kSystemTableCount), systems);
    if (status == 0) {
      status = ReadTable(data, Read32(data, kModuleTableOffset), Read16(data, kModuleTableCount),
                         modules);
    }
    if (status != 0) return status;
    systemNames_.Swap(systems);
    moduleNames_.Swap(modules);
    return 0;
  } catch (const std::bad_alloc&) {
    return kStatusOutOfMemory;
  }
}

String CLITFile::SystemName(int number) const {
  if (number >= 0 && number <= 0xFFFF) {
    if (const String* name = systemNames_.Lookup(static_cast<std::uint16_t>(number))) return *name;
  }
  return Format(u"<System %d>", number);
}

String CLITFile::ModuleName(int number) const {
  if (number >= 0 && number <= 0xFFFF) {
    if (const String* name = moduleNames_.Lookup(static_cast<std::uint16_t>(number))) return *name;
  }
  return Format(u"<Module %d>", number);
}

}  // namespace zor
