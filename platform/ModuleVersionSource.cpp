#include "platform/ModuleVersionSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zor::platform {
namespace {

constexpr char kElfMagic[4] = {'\x7f', 'E', 'L', 'F'};
constexpr char kBundleMagic[4] = {'q', 'r', 'e', 's'};

// Reads the first four bytes of a regular file; 0, the errno, or kVersionBadFormat.
int ReadMagic(const std::string& path, char (&magic)[4]) {
  // Non-blocking, so that a FIFO named as module cannot hold the caller at open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  int rc = 0;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    rc = errno;
  } else if (S_ISDIR(st.st_mode)) {
    rc = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    rc = kVersionBadFormat;
  } else {
    ssize_t got;
    do {
      got = ::pread(fd, magic, sizeof magic, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      rc = errno;
    } else if (got != static_cast<ssize_t>(sizeof magic)) {
      rc = kVersionBadFormat;
    }
  }
  ::close(fd);
  return rc;
}

}  // namespace

int ModuleVersionSource::Read(const std::string& path, VersionEntries& out) {
  out.clear();
  char magic[4];
  if (int rc = ReadMagic(path, magic)) return rc;
  if (std::memcmp(magic, kElfMagic, sizeof magic) == 0) return elf_.Read(path, out);
  if (std::memcmp(magic, kBundleMagic, sizeof magic) == 0) return bundle_.Read(path, out);
  return kVersionBadFormat;
}

}  // namespace zor::platform
