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
    buffer_.reset(new char16_t[kChunkBytes / 2]);
    capacity_ = kChunkBytes;
  }
  fd_ = fd;
  begin_ = end_ = 0;
  atEnd_ = false;
  utf16_ = false;
  // The byte-order mark decides the encoding of the whole file.
  while (end_ < 2 && Fill()) {
  }
  if (end_ >= 2 && Bytes()[0] == 0xFF && Bytes()[1] == 0xFE) {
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
    std::memmove(Bytes(), Bytes() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    // One line longer than the buffer: make room for it.
    std::unique_ptr<char16_t[]> larger(new char16_t[capacity_]);
    std::memcpy(larger.get(), Bytes(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }
  ssize_t got;
  do {
    got = ::read(fd_, Bytes() + end_, capacity_ - end_);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    atEnd_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(got);
  return true;
}

bool CReportLogReader::FindLineFeed(std::size_t from, std::size_t& at) const {
  const unsigned char* data = Bytes();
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

bool CReportLogReader::NextLine(std::size_t& first, std::size_t& stop) {
  if (fd_ < 0) return false;
  std::size_t searched = begin_;
  std::size_t at = 0;
  while (!FindLineFeed(searched, at)) {
    // Go on after what was looked at, keeping the code-unit alignment.
    const std::size_t seen = end_ - begin_;
    const std::size_t keep = utf16_ ? (seen & ~std::size_t{1}) : seen;
    if (!Fill()) return false;
    searched = begin_ + keep;
  }
  const unsigned char* data = Bytes();
  first = begin_;
  stop = at;
  if (utf16_) {
    if (stop >= first + 2 && data[stop - 2] == '\r' && data[stop - 1] == 0) stop -= 2;
    begin_ = at + 2;
  } else {
    if (stop > first && data[stop - 1] == '\r') --stop;
    begin_ = at + 1;
  }
  return true;
}

void CReportLogReader::Convert(std::size_t first, std::size_t stop, String& out) const {
  const unsigned char* p = Bytes() + first;
  const std::size_t length = stop - first;
  if (utf16_) {
    const std::size_t units = length / 2;
    out.resize(units);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out.data(), p, units * 2);
    } else {
      for (std::size_t i = 0; i < units; ++i) {
        out[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      }
    }
    return;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (p[i] >= 0x80) {
      out = FromLocal(std::string_view(reinterpret_cast<const char*>(p), length));
      return;
    }
  }
  out.resize(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = p[i];
}

bool CReportLogReader::ReadLine(String& out) {
  try {
    std::size_t first = 0;
    std::size_t stop = 0;
    if (!NextLine(first, stop)) return false;
    Convert(first, stop, out);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CReportLogReader::ReadLine(StringView& out) {
  try {
    std::size_t first = 0;
    std::size_t stop = 0;
    if (!NextLine(first, stop)) return false;
    // UTF-16LE text starts at an even offset (the mark is two bytes, and the unread text always
    // moves to the start), so its code units can be read where they are.
    if (utf16_ && std::endian::native == std::endian::little) {
      out = StringView(buffer_.get() + first / 2, (stop - first) / 2);
      return true;
    }
    Convert(first, stop, converted_);
    out = converted_;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace zor
