#include "platform/ElfVersionNote.h"

#include <elf.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/RegularFile.h"

namespace zor::platform {
namespace {

// Headers are copied into <elf.h> structures as they lie in the file.
static_assert(std::endian::native == std::endian::little, "images are read in host byte order");

// A version record is a few hundred bytes; anything far larger is not ours.
constexpr std::uint64_t kMaxDescriptor = std::uint64_t{64} * 1024;

bool InRange(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t align) {
  return (value + align - 1) / align * align;
}

// Random access to the bytes of an image. Every read is checked against the size, so a parsing
// mistake ends in kVersionBadFormat, never in a read outside the image.
class ImageReader {
 public:
  virtual ~ImageReader() = default;
  virtual std::uint64_t Size() const = 0;
  // 0 when all n bytes at offset were copied to dst.
  virtual int ReadAt(std::uint64_t offset, void* dst, std::size_t n) = 0;
};

class MemoryReader final : public ImageReader {
 public:
  explicit MemoryReader(std::span<const std::byte> image) : image_(image) {}
  std::uint64_t Size() const override { return image_.size(); }
  int ReadAt(std::uint64_t offset, void* dst, std::size_t n) override {
    if (!InRange(offset, n, image_.size())) return kVersionBadFormat;
    if (n != 0) std::memcpy(dst, image_.data() + offset, n);
    return 0;
  }

 private:
  std::span<const std::byte> image_;
};

class FileReader final : public ImageReader {
 public:
  explicit FileReader(RegularFile& file) : file_(file), size_(file.Size()) {}
  std::uint64_t Size() const override { return size_; }
  int ReadAt(std::uint64_t offset, void* dst, std::size_t n) override {
    if (!InRange(offset, n, size_)) return kVersionBadFormat;
    auto* p = static_cast<char*>(dst);
    while (n > 0) {
      std::size_t got = 0;
      if (const int rc = file_.ReadAt(p, n, offset, got); rc != 0) return rc;
      if (got == 0) return EIO;  // the file shrank under us
      p += got;
      n -= got;
      offset += got;
    }
    return 0;
  }

 private:
  RegularFile& file_;
  std::uint64_t size_;
};

// Appends the "Key=Value" texts of a descriptor; empty pieces (padding) and pieces without a key
// are passed over.
void SplitTexts(std::string_view desc, VersionEntries& out) {
  while (!desc.empty()) {
    std::size_t end = desc.find('\0');
    std::string_view text = desc.substr(0, end);
    desc = end == std::string_view::npos ? std::string_view() : desc.substr(end + 1);
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    out.push_back({std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))});
  }
}

// Walks the notes of one section; found is set when a version note was among them.
int ReadNotes(ImageReader& reader, const Elf64_Shdr& section, VersionEntries& out, bool& found) {
  const std::uint64_t base = section.sh_offset;
  const std::uint64_t size = section.sh_size;
  const std::uint64_t align = section.sh_addralign == 8 ? 8 : 4;
  std::uint64_t pos = 0;
  while (size - pos >= sizeof(Elf64_Nhdr)) {
    Elf64_Nhdr header;
    if (int rc = reader.ReadAt(base + pos, &header, sizeof header)) return rc;
    const std::uint64_t nameOffset = pos + sizeof header;
    const std::uint64_t descOffset = AlignUp(nameOffset + header.n_namesz, align);
    if (descOffset > size || header.n_descsz > size - descOffset) return kVersionBadFormat;

    char name[sizeof kVersionNoteOwner] = {};
    bool ours = header.n_type == kVersionNoteType && header.n_namesz == sizeof name;
    if (ours) {
      if (int rc = reader.ReadAt(base + nameOffset, name, sizeof name)) return rc;
      ours = std::memcmp(name, kVersionNoteOwner, sizeof name) == 0;
    }
    if (ours) {
      if (header.n_descsz > kMaxDescriptor) return kVersionBadFormat;
      std::string desc(header.n_descsz, '\0');
      if (int rc = reader.ReadAt(base + descOffset, desc.data(), desc.size())) return rc;
      SplitTexts(desc, out);
      found = true;
    }
    // The last note may go without its padding.
    pos = std::min(AlignUp(descOffset + header.n_descsz, align), size);
  }
  return 0;
}

int ReadSectionHeader(ImageReader& reader, const Elf64_Ehdr& elf, std::uint64_t index,
                      Elf64_Shdr& out) {
  return reader.ReadAt(elf.e_shoff + index * elf.e_shentsize, &out, sizeof out);
}

// Sets match when the section's name in the string table is the version note's.
int IsNoteSection(ImageReader& reader, const Elf64_Shdr& strtab, const Elf64_Shdr& section,
                  bool& match) {
  match = false;
  if (section.sh_name >= strtab.sh_size) return 0;
  char name[sizeof kVersionNoteSection];
  if (strtab.sh_size - section.sh_name < sizeof name) return 0;
  if (int rc = reader.ReadAt(strtab.sh_offset + section.sh_name, name, sizeof name)) return rc;
  match = std::memcmp(name, kVersionNoteSection, sizeof name) == 0;
  return 0;
}

int ParseImage(ImageReader& reader, VersionEntries& out) {
  const std::uint64_t size = reader.Size();
  Elf64_Ehdr elf;
  if (size < sizeof elf) return kVersionBadFormat;
  if (int rc = reader.ReadAt(0, &elf, sizeof elf)) return rc;
  if (std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || elf.e_ident[EI_CLASS] != ELFCLASS64 ||
      elf.e_ident[EI_DATA] != ELFDATA2LSB) {
    return kVersionBadFormat;
  }
  if (elf.e_shoff == 0) return kVersionAbsent;  // no section table: nothing names a note
  if (elf.e_shentsize < sizeof(Elf64_Shdr)) return kVersionBadFormat;

  // Counts too large for the header live in section 0.
  std::uint64_t count = elf.e_shnum;
  std::uint64_t strtabIndex = elf.e_shstrndx;
  if (count == 0 || strtabIndex == SHN_XINDEX) {
    Elf64_Shdr first;
    if (int rc = ReadSectionHeader(reader, elf, 0, first)) return rc;
    if (count == 0) count = first.sh_size;
    if (strtabIndex == SHN_XINDEX) strtabIndex = first.sh_link;
  }
  if (count == 0 || strtabIndex == SHN_UNDEF) return kVersionAbsent;
  if (elf.e_shoff > size || count > (size - elf.e_shoff) / elf.e_shentsize ||
      strtabIndex >= count) {
    return kVersionBadFormat;
  }

  Elf64_Shdr strtab;
  if (int rc = ReadSectionHeader(reader, elf, strtabIndex, strtab)) return rc;
  if (strtab.sh_type == SHT_NOBITS || !InRange(strtab.sh_offset, strtab.sh_size, size)) {
    return kVersionBadFormat;
  }

  VersionEntries entries;
  bool found = false;
  for (std::uint64_t i = 1; i < count; ++i) {
    Elf64_Shdr section;
    if (int rc = ReadSectionHeader(reader, elf, i, section)) return rc;
    bool match = false;
    if (int rc = IsNoteSection(reader, strtab, section, match)) return rc;
    if (!match || section.sh_type == SHT_NOBITS) continue;
    if (!InRange(section.sh_offset, section.sh_size, size)) return kVersionBadFormat;
    if (int rc = ReadNotes(reader, section, entries, found)) return rc;
  }
  if (!found) return kVersionAbsent;
  out = std::move(entries);
  return 0;
}

int ParseGuarded(ImageReader& reader, VersionEntries& out) {
  out.clear();
  try {
    return ParseImage(reader, out);
  } catch (const std::bad_alloc&) {
    out.clear();
    return kVersionNoMemory;
  }
}

}  // namespace

int ParseElfVersionNote(std::span<const std::byte> image, VersionEntries& out) {
  MemoryReader reader(image);
  return ParseGuarded(reader, out);
}

int ReadElfVersionNote(const std::string& path, VersionEntries& out) {
  out.clear();
  RegularFile file;
  if (int rc = file.Open(path, kVersionBadFormat)) return rc;
  FileReader reader(file);
  return ParseGuarded(reader, out);
}

}  // namespace zor::platform
