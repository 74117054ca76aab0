// A file opened for reading only when it is a regular file: opened without blocking, so that a
// FIFO put in its place cannot hold the caller at open, and closed with the object. Devices and
// pipes have no length to trust, and reading them may not end.
#pragma once

#include <cstdint>
#include <string>

namespace zor::platform {

class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // 0; the errno of opening; EISDIR for a directory; `notRegular` for any other kind of file.
  int Open(const std::string& path, int notRegular);
  int Descriptor() const { return fd_; }
  std::uint64_t Size() const { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace zor::platform
