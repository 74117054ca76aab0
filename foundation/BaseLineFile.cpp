#include "foundation/BaseLineFile.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

namespace zor {
namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;

bool WriteAll(int fd, const void* data, std::size_t size) {
  return platform::SystemFileSystem().Write(fd, data, size) == 0;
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
  // Only a regular file, opened without waiting: a FIFO in its place is refused at once.
  unsigned flags = platform::kOpenRegularOnly;
  switch (mode) {
    case LineFileMode::Read:
      flags |= platform::kOpenRead;
      break;
    case LineFileMode::ReadWriteExisting:
      flags |= platform::kOpenRead | platform::kOpenWrite;
      break;
    case LineFileMode::WriteCreateAlways:
      flags |= platform::kOpenWrite | platform::kOpenCreate | platform::kOpenTruncate;
      break;
  }
  int fd = -1;
  openError_ = platform::SystemFileSystem().Open(ToUtf8(name_), flags, 0666, fd);
  if (openError_ == platform::kNotRegularFile) openError_ = kNotRegularFile;
  if (openError_ != 0) return kOpenFailed;
  file_ = platform::FileHandle(fd);
  return kOk;
}

bool CBaseLineFile::SeekToEnd() {
  std::uint64_t position = 0;
  return IsOpen() && platform::SystemFileSystem().Seek(file_.Get(), 0, SEEK_END, position) == 0;
}

void CBaseLineFile::Close() {
  file_.Reset();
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
  platform::FileSystem& files = platform::SystemFileSystem();
  const int fd = file_.Get();
  std::uint64_t position = 0;
  if (nextOffset_ == 0) {
    if ((readFailure_ = files.Seek(fd, 0, SEEK_CUR, position)) != 0) return false;
  }
  if (nextOffset_ == 0 && position == 0) {
    // First chunk of a file read from its start: look for the byte-order mark.
    mode_ = kEightBit;
    encodingKnown_ = true;
    unsigned char mark[2];
    std::size_t got = 0;
    if ((readFailure_ = files.Read(fd, mark, 2, got)) != 0) return false;
    if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
      mode_ = kUtf16Le;
      nextOffset_ = 2;
    }
  }
  if ((readFailure_ = files.Seek(fd, static_cast<std::int64_t>(nextOffset_), SEEK_SET, position)) !=
      0) {
    return false;
  }
  std::size_t got = 0;
  if ((readFailure_ = files.Read(fd, buffer_.get(), capacity_ - 2, got)) != 0) return false;
  // Whole code units only: a lone last byte of UTF-16 text is no character (and must not pair
  // with the zero behind it, which would make 0x0A a line feed).
  const auto usable = static_cast<std::uint32_t>(mode_ == kUtf16Le ? got & ~std::size_t{1} : got);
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
  platform::FileSystem& files = platform::SystemFileSystem();
  const int fd = file_.Get();
  try {
    String text(line);
    text += u"\r\n";
    std::uint64_t position = 0;
    if (files.Seek(fd, 0, SEEK_CUR, position) != 0) return false;
    if (position == 0) {
      // Without its mark the file would be read as 8-bit text: no line goes in without it.
      static constexpr unsigned char kMark[2] = {0xFF, 0xFE};
      if (!WriteAll(fd, kMark, sizeof kMark)) return false;
      mode_ = kUtf16Le;
      encodingKnown_ = true;
    } else if (!encodingKnown_) {
      // Appending to a file this object has not read: write in the file's own encoding, so that
      // 8-bit and UTF-16 lines never mix in one file.
      unsigned char mark[2] = {0, 0};
      std::size_t got = 0;
      if (files.ReadAt(fd, mark, 2, 0, got) != 0) return false;
      mode_ = got == 2 && mark[0] == 0xFF && mark[1] == 0xFE ? kUtf16Le : kEightBit;
      encodingKnown_ = true;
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
