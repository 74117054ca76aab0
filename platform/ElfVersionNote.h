// The version note that the build writes into our executables: section ".note.zor.version", one
// note of owner "ZOR" and type 1 whose descriptor is a run of "Key=Value\0" texts.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/VersionSource.h"

namespace zor::platform {

inline constexpr char kVersionNoteSection[] = ".note.zor.version";
inline constexpr char kVersionNoteOwner[] = "ZOR";
inline constexpr unsigned kVersionNoteType = 1;

// Reads the version texts of an ELF64 little-endian image held in memory. Every offset and size
// in the image is checked against its length, so any byte sequence is safe to pass.
// 0, kVersionBadFormat (not ELF64 LE, or damaged), kVersionAbsent or kVersionNoMemory.
int ParseElfVersionNote(std::span<const std::byte> image, VersionEntries& out);

// The same for the file at path, reading only the parts of it that the note needs.
// Besides the codes above: the errno of opening or reading it (ENOENT, EACCES, EISDIR, EIO...).
int ReadElfVersionNote(const std::string& path, VersionEntries& out);

class ElfVersionSource final : public VersionSource {
 public:
  int Read(const std::string& path, VersionEntries& out) override {
    return ReadElfVersionNote(path, out);
  }
};

}  // namespace zor::platform
