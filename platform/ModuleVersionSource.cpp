/*
 * Picks a version reader by the file's first four bytes: the ELF signature goes to elf_, the other
 * known signature to bundle_, and anything else is kVersionBadFormat.
 */
#include "platform/ModuleVersionSource.h"

#include <cstring>

#include "platform/RegularFile.h"

namespace zor::platform {
namespace {

constexpr char kElfMagic[4] = {'\x7f', 'E', 'L', 'F'};
constexpr char kBundleMagic[4] = {'q', 'r', 'e', 's'};

// Reads the first four bytes of a regular file; 0, the errno, or kVersionBadFormat.
int ReadMagic(const std::string& path, char (&magic)[4]) {
  RegularFile file;
  if (int rc = file.Open(path, kVersionBadFormat)) return rc;
  std::size_t got = 0;
  if (const int rc = file.ReadAt(magic, sizeof magic, 0, got); rc != 0) return rc;
  // A file shorter than four bytes is a bad format, not an error.
  return got == sizeof magic ? 0 : kVersionBadFormat;
}

}  // namespace

int ModuleVersionSource::Read(const std::string& path, VersionEntries& out) {
  // Emptied first, so out holds no old entries after any failure found here.
  out.clear();
  char magic[4];
  if (int rc = ReadMagic(path, magic)) return rc;
  if (std::memcmp(magic, kElfMagic, sizeof magic) == 0) return elf_.Read(path, out);
  if (std::memcmp(magic, kBundleMagic, sizeof magic) == 0) return bundle_.Read(path, out);
  return kVersionBadFormat;
}

}  // namespace zor::platform
