#include "foundation/BaseLineFile.h"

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
  openError_ = 0;
  readFailure_ = 0;
}

unsigned CBaseLineFile::Open(LineFileMode mode) {
  Close();
  ResetReading();
  if (name_.empty()) return kNoFileName;
  platform::RegularFileAccess access = platform::RegularFileAccess::Read;
  switch (mode) {
    case LineFileMode::Read:
      break;
    case LineFileMode::ReadWriteExisting:
      access = platform::RegularFileAccess::ReadWrite;
      break;
    case LineFileMode::WriteCreateAlways:
      access = platform::RegularFileAccess::WriteCreateAlways;
      break;
  }
  openError_ = file_.Open(ToUtf8(name_), kNotRegularFile, access);
  return openError_ == 0 ? kOk : kOpenFailed;
}

bool CBaseLineFile::SeekToEnd() {
  return IsOpen() && ::lseek(file_.Descriptor(), 0, SEEK_END) >= 0;
}

void CBaseLineFile::Close() {
  file_.Close();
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
  if (!IsOpen() || !buffer_ || capacity_ < 4) return false;
  const int fd = file_.Descriptor();
  if (nextOffset_ == 0 && ::lseek(fd, 0, SEEK_CUR) == 0) {
    // First chunk of a file read from its start: look for the byte-order mark.
    mode_ = kEightBit;
    encodingKnown_ = true;
    unsigned char mark[2];
    const ssize_t got = ReadSome(fd, mark, 2);
    if (got < 0) {
      readFailure_ = errno;
      return false;
    }
    if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
      mode_ = kUtf16Le;
      nextOffset_ = 2;
    }
  }
  if (::lseek(fd, static_cast<off_t>(nextOffset_), SEEK_SET) < 0) {
    readFailure_ = errno;
    return false;
  }
  const ssize_t got = ReadSome(fd, buffer_.get(), capacity_ - 2);
  if (got < 0) {
    readFailure_ = errno;
    return false;
  }
  // Whole code units only: a lone last byte of UTF-16 text is no character (and must not pair
  // with the zero behind it, which would make 0x0A a line feed).
  const auto usable = static_cast<std::uint32_t>(mode_ == kUtf16Le ? got & ~ssize_t{1} : got);
  if (usable == 0) return false;
  nextOffset_ += usable;
  readPos_ = 0;
  bytesInBuffer_ = usable;
  // Two zero bytes behind the data end the text in either encoding.
  buffer_[bytesInBuffer_] = 0;
  buffer_[bytesInBuffer_ + 1] = 0;
  return true;
}

bool CBaseLineFile::ReadLine(String& out) {
  out.clear();
  if (readFailure_ != 0) return false;
  try {
    if (!ReserveBuffer(kStartCapacity - 2)) {
      readFailure_ = ENOMEM;
      return false;
    }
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
    auto gathered = [this, &out, &raw] { return mode_ == kUtf16Le ? out.size() : raw.size(); };
    auto tooLong = [this, &out] {
      out.clear();
      readFailure_ = kLineTooLong;
      return false;
    };

    std::uint32_t lineFeed = 0;
    while (!findLineFeed(lineFeed)) {
      if (readPos_ < bytesInBuffer_) appendRange(readPos_, bytesInBuffer_);
      readPos_ = bytesInBuffer_;
      if (gathered() > kMaxLineUnits) return tooLong();
      if (!ReadChunk()) {
        if (readFailure_ != 0) {
          out.clear();
        } else if (mode_ == kEightBit) {
          out = FromEightBit(raw);
        }
        return false;
      }
    }
    appendRange(readPos_, lineFeed);
    readPos_ = lineFeed + (mode_ == kUtf16Le ? 2 : 1);
    if (gathered() > kMaxLineUnits) return tooLong();
    // Every carriage return before the line feed belongs to the terminator, wherever the chunks
    // of the file happen to end.
    if (mode_ == kUtf16Le) {
      while (!out.empty() && out.back() == kCr) out.pop_back();
    } else {
      while (!raw.empty() && raw.back() == static_cast<char>(kCr)) raw.pop_back();
      out = FromEightBit(raw);
    }
    return true;
  } catch (const std::bad_alloc&) {
    out.clear();
    readFailure_ = ENOMEM;
    return false;
  }
}

bool CBaseLineFile::WriteLine(StringView line) {
  if (!IsOpen()) return false;
  const int fd = file_.Descriptor();
  try {
    String text(line);
    text += u"\r\n";
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position <= 0) {
      static constexpr unsigned char kMark[2] = {0xFF, 0xFE};
      (void)WriteAll(fd, kMark, sizeof kMark);  // a lost mark is not reported
      mode_ = kUtf16Le;
      encodingKnown_ = true;
    } else if (!encodingKnown_) {
      // Appending to a file this object has not read: write in the file's own encoding, so that
      // 8-bit and UTF-16 lines never mix in one file.
      unsigned char mark[2] = {0, 0};
      ssize_t got;
      do {
        got = ::pread(fd, mark, 2, 0);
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
      bytes = ToEightBit(text);
    }
    return WriteAll(fd, bytes.data(), bytes.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace zor
