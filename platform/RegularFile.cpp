/*
 * Owns one descriptor from the file seam together with the size seen when it was opened. Open
 * first closes any earlier descriptor, opens with kOpenRegularOnly plus the flags of the access
 * mode, then reads the size; Close and Release both leave the object closed with size 0.
 */
#include "platform/RegularFile.h"

#include "platform/FileSystem.h"

namespace zor::platform {

RegularFile::~RegularFile() {
  Close();
}

void RegularFile::Close() {
  if (fd_ >= 0) (void)SystemFileSystem().Close(fd_);
  fd_ = -1;
  size_ = 0;
}

int RegularFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  size_ = 0;
  return fd;
}

int RegularFile::Open(const std::string& path, int notRegular, RegularFileAccess access) {
  Close();
  unsigned flags = kOpenRegularOnly;
  switch (access) {
    case RegularFileAccess::Read:
      flags |= kOpenRead;
      break;
    case RegularFileAccess::ReadWrite:
      flags |= kOpenRead | kOpenWrite;
      break;
    case RegularFileAccess::WriteCreateAlways:
      flags |= kOpenWrite | kOpenCreate | kOpenTruncate;
      break;
  }
  FileSystem& files = SystemFileSystem();
  int fd = -1;
  if (const int rc = files.Open(path, flags, 0666, fd); rc != 0)
    return rc == kNotRegularFile ? notRegular : rc;
  // The descriptor stays with the FileHandle until the status is known, and only then moves into
  // fd_.
  FileHandle file(fd);
  FileStatus status;
  if (const int rc = files.StatusOf(fd, status); rc != 0) return rc;
  fd_ = file.Release();
  // Later growth or shrinking of the file is not reflected in Size().
  size_ = status.size;
  return 0;
}

int RegularFile::Read(void* buffer, std::size_t size, std::size_t& done) {
  done = 0;
  return SystemFileSystem().Read(fd_, buffer, size, done);
}

int RegularFile::ReadAt(void* buffer, std::size_t size, std::uint64_t offset, std::size_t& done) {
  done = 0;
  return SystemFileSystem().ReadAt(fd_, buffer, size, offset, done);
}

}  // namespace zor::platform
