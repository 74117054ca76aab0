#include "foundation/BaseLineFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

namespace zor {
namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;

ssize_t ReadSome(int fd, unsigned char* data, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(fd, data, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    ssize_t put = ::write(fd, p, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

char16_t UnitAt(const unsigned char* buffer, std::uint32_t index) {
  return static_cast<char16_t>(buffer[index] | (buffer[index + 1] << 8));
}

}  // namespace

CBaseLineFile::CBaseLineFile() = default;

CBaseLineFile::~CBaseLineFile() {
  Close();
}

void CBaseLineFile::ResetReading() {
  readPos_ = 0;
  bytesInBuffer_ = 0;
  nextOffset_ = 0;
  mode_ = kEightBit;
  encodingKnown_ = false;
}

unsigned CBaseLineFile::Open(LineFileMode mode) {
  Close();
  ResetReading();
  if (name_.empty()) return kNoFileName;
  int flags = O_CLOEXEC;
  switch (mode) {
    case LineFileMode::Read:
      flags |= O_RDONLY;
      break;
    case LineFileMode::ReadWriteExisting:
      flags |= O_RDWR;
      break;
    case LineFileMode::WriteCreateAlways:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
  }
  const std::string path = ToUtf8(name_);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return kOpenFailed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kOpenFailed;
  }
  fd_ = fd;
  return kOk;
}

bool CBaseLineFile::SeekToEnd() {
  return fd_ >= 0 && ::lseek(fd_, 0, SEEK_END) >= 0;
}

void CBaseLineFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool CBaseLineFile::ReserveBuffer(std::uint32_t n) {
  std::uint64_t capacity = buffer_ ? capacity_ : kStartCapacity;
  bool remake = !buffer_;
  const std::uint64_t wanted = std::uint64_t{n} + 2;
  if (capacity < wanted) {
    while (capacity < wanted) capacity += 256;
    remake = true;
  }
  if (!remake) return true;
  buffer_.reset();
  capacity_ = 0;
  readPos_ = 0;
  bytesInBuffer_ = 0;
  if (capacity > UINT32_MAX) return false;
  buffer_.reset(new (std::nothrow) unsigned char[capacity]);
  if (!buffer_) return false;
  capacity_ = static_cast<std::uint32_t>(capacity);
  return true;
}

bool CBaseLineFile::ReadChunk() {
  if (fd_ < 0 || !buffer_ || capacity_ < 4) return false;
  if (nextOffset_ == 0 && ::lseek(fd_, 0, SEEK_CUR) == 0) {
    // First chunk of a file read from its start: look for the byte-order mark.
    mode_ = kEightBit;
    encodingKnown_ = true;
    unsigned char mark[2];
    if (ReadSome(fd_, mark, 2) == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
      mode_ = kUtf16Le;
      nextOffset_ = 2;
    }
  }
  if (::lseek(fd_, static_cast<off_t>(nextOffset_), SEEK_SET) < 0) return false;
  const ssize_t got = ReadSome(fd_, buffer_.get(), capacity_ - 2);
  if (got <= 0) return false;
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  nextOffset_ = position >= 0 ? static_cast<std::uint64_t>(position)
                              : nextOffset_ + static_cast<std::uint64_t>(got);
  readPos_ = 0;
  bytesInBuffer_ = static_cast<std::uint32_t>(got);
  // Two zero bytes behind the data end the text in either encoding; an odd last byte of UTF-16
  // text reads as one unit with the first of them.
  buffer_[bytesInBuffer_] = 0;
  buffer_[bytesInBuffer_ + 1] = 0;
  return true;
}

bool CBaseLineFile::ReadLine(String& out) {
  out.clear();
  try {
    if (!ReserveBuffer(kStartCapacity - 2)) return false;
    // 8-bit text is gathered raw and converted once the line is whole, so that a character whose
    // bytes a chunk boundary splits still converts as one.
    std::string raw;
    auto findLineFeed = [this](std::uint32_t& at) {
      if (mode_ == kUtf16Le) {
        for (std::uint32_t i = readPos_; i < bytesInBuffer_; i += 2) {
          if (UnitAt(buffer_.get(), i) == kLf) {
            at = i;
            return true;
          }
        }
      } else {
        for (std::uint32_t i = readPos_; i < bytesInBuffer_; ++i) {
          if (buffer_[i] == kLf) {
            at = i;
            return true;
          }
        }
      }
      return false;
    };
    auto appendRange = [this, &out, &raw](std::uint32_t from, std::uint32_t to) {
      if (mode_ == kUtf16Le) {
        for (std::uint32_t i = from; i < to; i += 2) out.push_back(UnitAt(buffer_.get(), i));
      } else {
        raw.append(reinterpret_cast<const char*>(buffer_.get()) + from, to - from);
      }
    };

    std::uint32_t lineFeed = 0;
    while (!findLineFeed(lineFeed)) {
      if (readPos_ < bytesInBuffer_) appendRange(readPos_, bytesInBuffer_);
      readPos_ = bytesInBuffer_;
      if (!ReadChunk()) {
        if (mode_ == kEightBit) out = FromLocal(raw);
        return false;
      }
    }
    const std::uint32_t unit = mode_ == kUtf16Le ? 2 : 1;
    std::uint32_t end = lineFeed;
    if (lineFeed >= readPos_ + unit) {
      const unsigned before =
          mode_ == kUtf16Le ? UnitAt(buffer_.get(), lineFeed - 2) : buffer_[lineFeed - 1];
      if (before == kCr) end = lineFeed - unit;
    }
    // A CR that ended the previous chunk belongs to this terminator.
    if (mode_ == kUtf16Le) {
      while (!out.empty() && out.back() == kCr) out.pop_back();
    } else {
      while (!raw.empty() && raw.back() == static_cast<char>(kCr)) raw.pop_back();
    }
    appendRange(readPos_, end);
    readPos_ = lineFeed + unit;
    if (mode_ == kEightBit) out = FromLocal(raw);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CBaseLineFile::WriteLine(StringView line) {
  if (fd_ < 0) return false;
  try {
    String text(line);
    text += u"\r\n";
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position <= 0) {
      static constexpr unsigned char kMark[2] = {0xFF, 0xFE};
      (void)WriteAll(fd_, kMark, sizeof kMark);  // a lost mark is not reported
      mode_ = kUtf16Le;
      encodingKnown_ = true;
    } else if (!encodingKnown_) {
      // Appending to a file this object has not read: write in the file's own encoding, so that
      // 8-bit and UTF-16 lines never mix in one file.
      unsigned char mark[2] = {0, 0};
      ssize_t got;
      do {
        got = ::pread(fd_, mark, 2, 0);
      } while (got < 0 && errno == EINTR);
      if (got >= 0) {
        mode_ = got == 2 && mark[0] == 0xFF && mark[1] == 0xFE ? kUtf16Le : kEightBit;
        encodingKnown_ = true;
      }
    }
    std::string bytes;
    if (mode_ == kUtf16Le) {
      bytes.reserve(text.size() * 2);
      for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
      }
    } else {
      bytes = ToLocal(text);
    }
    return WriteAll(fd_, bytes.data(), bytes.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace zor
