#include "reporting/ReportLogReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace zor {

CReportLogReader::CReportLogReader() = default;

CReportLogReader::~CReportLogReader() {
  Close();
}

bool CReportLogReader::Open(const String& path) {
  Close();
  const std::string native = ToUtf8(path);
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (!buffer_) {
    buffer_.reset(new unsigned char[kChunkBytes]);
    capacity_ = kChunkBytes;
  }
  fd_ = fd;
  begin_ = end_ = 0;
  atEnd_ = false;
  utf16_ = false;
  // The byte-order mark decides the encoding of the whole file.
  while (end_ < 2 && Fill()) {
  }
  if (end_ >= 2 && buffer_[0] == 0xFF && buffer_[1] == 0xFE) {
    utf16_ = true;
    begin_ = 2;
  }
  return true;
}

void CReportLogReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  begin_ = end_ = 0;
}

bool CReportLogReader::Fill() {
  if (fd_ < 0 || atEnd_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    // One line longer than the buffer: make room for it.
    std::unique_ptr<unsigned char[]> larger(new unsigned char[capacity_ * 2]);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    atEnd_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(got);
  return true;
}

bool CReportLogReader::FindLineFeed(std::size_t from, std::size_t& at) const {
  const unsigned char* data = buffer_.get();
  if (!utf16_) {
    const void* hit = std::memchr(data + from, '\n', end_ - from);
    if (hit == nullptr) return false;
    at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
    return true;
  }
  // Code units start at begin_; a byte 10 counts only as the low byte of the unit 0x000A.
  std::size_t pos = from;
  while (pos + 1 < end_) {
    const void* hit = std::memchr(data + pos, '\n', end_ - 1 - pos);
    if (hit == nullptr) return false;
    std::size_t i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
    if (((i - begin_) & 1) != 0) {
      pos = i + 1;
      continue;
    }
    if (data[i + 1] == 0) {
      at = i;
      return true;
    }
    pos = i + 2;
  }
  return false;
}

bool CReportLogReader::ReadLine(String& out) {
  if (fd_ < 0) return false;
  try {
    std::size_t searched = begin_;
    std::size_t at = 0;
    while (!FindLineFeed(searched, at)) {
      // Go on after what was looked at, keeping the code-unit alignment.
      const std::size_t seen = end_ - begin_;
      const std::size_t keep = utf16_ ? (seen & ~std::size_t{1}) : seen;
      if (!Fill()) return false;
      searched = begin_ + keep;
    }
    const unsigned char* data = buffer_.get();
    std::size_t stop = at;
    if (utf16_) {
      if (stop >= begin_ + 2 && data[stop - 2] == '\r' && data[stop - 1] == 0) stop -= 2;
      const std::size_t units = (stop - begin_) / 2;
      out.resize(units);
      const unsigned char* p = data + begin_;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), p, units * 2);
      } else {
        for (std::size_t i = 0; i < units; ++i) {
          out[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        }
      }
      begin_ = at + 2;
    } else {
      if (stop > begin_ && data[stop - 1] == '\r') --stop;
      const unsigned char* p = data + begin_;
      const std::size_t length = stop - begin_;
      bool ascii = true;
      for (std::size_t i = 0; i < length; ++i) {
        if (p[i] >= 0x80) {
          ascii = false;
          break;
        }
      }
      if (ascii) {
        out.resize(length);
        for (std::size_t i = 0; i < length; ++i) out[i] = p[i];
      } else {
        out = FromLocal(std::string_view(reinterpret_cast<const char*>(p), length));
      }
      begin_ = at + 1;
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace zor
