// A file opened only when it is a regular file: opened without blocking, so that a FIFO put in its
// place cannot hold the caller at open, and closed with the object. Devices and pipes have no
// length to trust, and reading them may not end. Every reader of the program's files above
// foundation opens them this way, through the file seam (FileSystem.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zor::platform {

enum class RegularFileAccess {
  Read,               // read only; the file must exist
  ReadWrite,          // read and write; the file must exist
  WriteCreateAlways,  // write only; created when missing, else emptied
};

class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // 0; the errno of opening; EISDIR for a directory; `notRegular` for any other kind of file.
  // On failure nothing stays open.
  int Open(const std::string& path, int notRegular,
           RegularFileAccess access = RegularFileAccess::Read);
  void Close();
  // Hands the descriptor over to the caller, who closes it; the object is then closed.
  int Release();
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // The size when opened.
  std::uint64_t Size() const { return size_; }
  // The file seam's Read and ReadAt on this file: 0 or the errno; done is 0 at the end.
  int Read(void* buffer, std::size_t size, std::size_t& done);
  int ReadAt(void* buffer, std::size_t size, std::uint64_t offset, std::size_t& done);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace zor::platform
