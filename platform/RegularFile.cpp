#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zor::platform {

RegularFile::~RegularFile() {
  Close();
}

void RegularFile::Close() {
  if (fd_ >= 0) ::close(fd_);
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
  // Without blocking: a FIFO without a writer (or, for writing, without a reader) answers at once
  // instead of waiting for one. Emptying on open touches regular files only.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (access) {
    case RegularFileAccess::Read:
      flags |= O_RDONLY;
      break;
    case RegularFileAccess::ReadWrite:
      flags |= O_RDWR;
      break;
    case RegularFileAccess::WriteCreateAlways:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return errno;
  struct stat st {};
  int result = 0;
  if (::fstat(fd, &st) != 0) {
    result = errno;
  } else if (S_ISDIR(st.st_mode)) {
    result = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    result = notRegular;
  }
  if (result != 0) {
    ::close(fd);
    return result;
  }
  // Regular files ignore the flag; it is cleared all the same, so the descriptor behaves as any.
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

}  // namespace zor::platform
