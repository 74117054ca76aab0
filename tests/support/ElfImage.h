// Small ELF64 little-endian images built in memory, for the version note reader's tests and
// fuzzing. Layout: ELF header, the sections' data in order, the section name table, the section
// headers.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor::test {

// A section to add. Its name goes into .shstrtab, and its type and align go into its header.
// SHT_NOBITS stores no bytes, but its header still records the data's size.
struct ElfSectionSpec {
  std::string name;
  std::uint32_t type = SHT_PROGBITS;
  std::string data;
  std::uint64_t align = 4;
};

// One note record: header, owner with its terminator, descriptor, each padded to align.
inline std::string ElfNote(std::string_view owner, std::uint32_t type, std::string_view desc,
                           std::size_t align = 4) {
  // Rounds up to a multiple of align. With align 4, the 12-byte header plus "GNU\0" is 16 bytes
  // and needs no padding, while a 5-byte descriptor grows 21 to 24.
  auto pad = [align](std::string& s) { s.resize((s.size() + align - 1) / align * align, '\0'); };
  // The owner size counts the terminator; neither size counts padding.
  Elf64_Nhdr header = {static_cast<Elf64_Word>(owner.size() + 1),
                       static_cast<Elf64_Word>(desc.size()), type};
  std::string note(reinterpret_cast<const char*>(&header), sizeof header);
  note.append(owner);
  note.push_back('\0');
  pad(note);
  note.append(desc);
  pad(note);
  return note;
}

class ElfImage {
 public:
  // Sections get the indexes 1..n; the name table comes last.
  explicit ElfImage(const std::vector<ElfSectionSpec>& sections) {
    // Header space is reserved zeroed and filled last, once the section table's offset is known.
    bytes_.assign(sizeof(Elf64_Ehdr), '\0');
    // The name table starts with a byte of 0 so that offset 0 is the empty name used by the null
    // section header at index 0.
    std::string names(1, '\0');
    std::vector<Elf64_Shdr> headers(1, Elf64_Shdr{});
    for (const ElfSectionSpec& spec : sections) {
      // Every section's data starts 8-aligned whatever spec.align says; align only goes into
      // sh_addralign.
      AlignTo(8);
      Elf64_Shdr h = {};
      h.sh_name = static_cast<Elf64_Word>(names.size());
      h.sh_type = spec.type;
      h.sh_offset = bytes_.size();
      h.sh_size = spec.data.size();
      h.sh_addralign = spec.align;
      names.append(spec.name);
      names.push_back('\0');
      // A NOBITS section takes no bytes, so the next section may share its sh_offset.
      if (spec.type != SHT_NOBITS) bytes_.append(spec.data);
      headers.push_back(h);
    }
    // The name table becomes the last header, at index n + 1, which e_shstrndx names below.
    Elf64_Shdr strtab = {};
    strtab.sh_name = static_cast<Elf64_Word>(names.size());
    names.append(".shstrtab");
    names.push_back('\0');
    strtab.sh_type = SHT_STRTAB;
    strtab.sh_offset = bytes_.size();
    strtab.sh_size = names.size();
    strtab.sh_addralign = 1;
    bytes_.append(names);
    headers.push_back(strtab);

    AlignTo(8);
    sectionTable_ = bytes_.size();
    for (const Elf64_Shdr& h : headers) {
      bytes_.append(reinterpret_cast<const char*>(&h), sizeof h);
    }

    Elf64_Ehdr elf = {};
    // Only the section-related fields are set; program header fields and e_entry stay 0.
    std::memcpy(elf.e_ident, ELFMAG, SELFMAG);
    elf.e_ident[EI_CLASS] = ELFCLASS64;
    elf.e_ident[EI_DATA] = ELFDATA2LSB;
    elf.e_ident[EI_VERSION] = EV_CURRENT;
    elf.e_type = ET_EXEC;
    elf.e_machine = EM_X86_64;
    elf.e_version = EV_CURRENT;
    elf.e_ehsize = sizeof(Elf64_Ehdr);
    elf.e_shoff = sectionTable_;
    elf.e_shentsize = sizeof(Elf64_Shdr);
    elf.e_shnum = static_cast<Elf64_Half>(headers.size());
    elf.e_shstrndx = static_cast<Elf64_Half>(headers.size() - 1);
    std::memcpy(bytes_.data(), &elf, sizeof elf);
  }

  std::string& bytes() { return bytes_; }
  const std::string& bytes() const { return bytes_; }
  std::span<const std::byte> span() const { return std::as_bytes(std::span(bytes_)); }

  // Where headers lie, for corrupting their fields:
  // Poke(SectionHeader(1) + offsetof(Elf64_Shdr, sh_size), value).
  std::size_t SectionHeader(std::size_t index) const {
    return sectionTable_ + index * sizeof(Elf64_Shdr);
  }
  // Reads sh_offset back from the image, so it reflects any earlier Poke to that header.
  std::size_t SectionData(std::size_t index) const {
    Elf64_Shdr h;
    std::memcpy(&h, bytes_.data() + SectionHeader(index), sizeof h);
    return h.sh_offset;
  }

  template <typename T>
  void Poke(std::size_t offset, T value) {
    // Poke and Peek copy raw bytes in host order without bounds checks; offset + sizeof(T) must
    // fit in bytes_.
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
  }
  template <typename T>
  T Peek(std::size_t offset) const {
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }

 private:
  void AlignTo(std::size_t align) { bytes_.resize((bytes_.size() + align - 1) / align * align); }

  std::string bytes_;
  std::size_t sectionTable_ = 0;
};

}  // namespace zor::test
